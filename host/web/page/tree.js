// The tree of volumes and folders, each level read when it is opened.
import { get } from './api.js';
import { el, clear, icon } from './dom.js';

export class Tree {
  constructor(root, { onOpenFolder, selection, onError }) {
    this.root = root;
    this.onOpenFolder = onOpenFolder;
    this.selection = selection;
    this.onError = onError;
    this.current = null;
  }

  async load() {
    clear(this.root);
    const { folders } = await get('/api/folders', { id: 1 });
    for (const volume of folders) this.root.append(this.node(volume));
  }

  node(entry) {
    const li = el('li', { role: 'treeitem', dataset: { id: entry.id } });
    const toggle = el('span', { className: 'toggle', title: entry.hasFolders ? 'Open' : '' }, entry.hasFolders ? '▸' : '');
    const check = el('input', { type: 'checkbox', title: 'Select with everything inside' });
    check.checked = this.selection.has(entry.id);
    check.addEventListener('change', () => this.selection.toggle(entry, check.checked));
    const row = el('div', { className: 'row' + (entry.deleted ? ' deleted' : '') }, toggle, check, icon(entry),
      el('span', { className: 'name' }, entry.name),
      entry.deleted ? el('span', { className: 'mark' }, 'deleted') : null);
    const children = el('ul', { role: 'group', hidden: true });
    let loaded = false;
    const expand = async () => {
      if (!entry.hasFolders) return;
      if (!loaded) {
        loaded = true;
        toggle.textContent = '…';
        try {
          const { folders } = await get('/api/folders', { id: entry.id });
          for (const sub of folders) children.append(this.node(sub));
        } catch (e) {
          loaded = false;
          this.onError(e);
        }
      }
      children.hidden = !children.hidden;
      toggle.textContent = children.hidden ? '▸' : '▾';
      li.setAttribute('aria-expanded', String(!children.hidden));
    };
    toggle.addEventListener('click', (event) => { event.stopPropagation(); expand(); });
    row.addEventListener('dblclick', expand);
    row.addEventListener('click', (event) => {
      if (event.target === check) return;
      if (this.current) this.current.classList.remove('current');
      this.current = row;
      row.classList.add('current');
      this.onOpenFolder(entry);
    });
    li.append(row, children);
    return li;
  }
}
