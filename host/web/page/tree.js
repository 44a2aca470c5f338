// The tree of volumes and folders, each level read when it is opened; sub-folders by
// name. The keyboard walks it as a tree view does: up and down, right opens (or goes
// in), left closes (or goes up), Enter shows the folder's files.
import { get } from './api.js';
import { el, clear, icon, visible, bytes } from './dom.js';

// A volume's file system, size and partition, as the engine found them (none: it did not say).
function volumeFacts(entry) {
  const v = entry.volume;
  if (!v) return null;
  const where = v.partition > 0 ? `partition ${v.partition}` : 'no partition table';
  const text = `${visible(v.fileSystem)} · ${bytes(v.size)} · ${where}`;
  return el('span', { className: 'volume-facts', title: `${text}, from byte ${v.offset}` }, text);
}

export class Tree {
  constructor(root, { onOpenFolder, selection, onError }) {
    this.root = root;
    this.onOpenFolder = onOpenFolder;
    this.selection = selection;
    this.onError = onError;
    this.current = null;
    root.addEventListener('keydown', (event) => this.key(event));
  }

  rows() { return [...this.root.querySelectorAll('.row')].filter((r) => r.offsetParent !== null); }

  focus(row) {
    for (const r of this.root.querySelectorAll('.row[tabindex="0"]')) r.tabIndex = -1;
    row.tabIndex = 0;
    row.focus();
  }

  key(event) {
    const row = event.target.closest('.row');
    if (!row || event.target.tagName === 'INPUT') return;
    const rows = this.rows();
    const at = rows.indexOf(row);
    const li = row.parentElement;
    const open = li.getAttribute('aria-expanded') === 'true';
    if (event.key === 'ArrowDown' && at + 1 < rows.length) this.focus(rows[at + 1]);
    else if (event.key === 'ArrowUp' && at > 0) this.focus(rows[at - 1]);
    else if (event.key === 'ArrowRight') { if (!open) li.expand(); else if (rows[at + 1]) this.focus(rows[at + 1]); }
    else if (event.key === 'ArrowLeft') {
      if (open) li.expand();
      else { const up = li.parentElement.closest('li'); if (up) this.focus(up.querySelector('.row')); }
    } else if (event.key === 'Enter' || event.key === ' ') row.click();
    else return;
    event.preventDefault();
  }

  async load() {
    clear(this.root);
    const { folders } = await get('/api/folders', { id: 1 });
    for (const volume of folders) this.root.append(this.node(volume));
    const first = this.root.querySelector('.row');
    if (first) first.tabIndex = 0;
  }

  node(entry) {
    const li = el('li', { role: 'treeitem', dataset: { id: entry.id } });
    const toggle = el('span', { className: 'toggle', title: entry.hasFolders ? 'Open' : '' }, entry.hasFolders ? '▸' : '');
    const check = el('input', { type: 'checkbox', title: 'Select with everything inside' });
    check.checked = this.selection.has(entry.id);
    check.addEventListener('change', () => this.selection.toggle(entry, check.checked));
    const row = el('div', { className: 'row' + (entry.deleted ? ' deleted' : ''), tabindex: '-1' }, toggle, check, icon(entry),
      el('span', { className: 'name' }, visible(entry.name)),
      entry.deleted ? el('span', { className: 'mark' }, 'deleted') : null, volumeFacts(entry));
    const children = el('ul', { role: 'group', hidden: true });
    let loaded = false;
    const expand = async () => {
      if (!entry.hasFolders) return;
      if (!loaded) {
        loaded = true;
        toggle.textContent = '…';
        try {
          const { folders } = await get('/api/folders', { id: entry.id });
          folders.sort((a, b) => a.name.localeCompare(b.name, undefined, { numeric: true, sensitivity: 'base' }));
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
    li.expand = expand;
    toggle.addEventListener('click', (event) => { event.stopPropagation(); expand(); });
    row.addEventListener('dblclick', expand);
    row.addEventListener('click', (event) => {
      if (event.target === check) return;
      if (this.current) this.current.classList.remove('current');
      this.current = row;
      row.classList.add('current');
      this.focus(row);
      this.onOpenFolder(entry);
    });
    li.append(row, children);
    return li;
  }
}
