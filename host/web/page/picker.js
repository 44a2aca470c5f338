// The folder browser: this machine's folders as the server may read them, to choose a
// source image (or a drive's device) or an output folder by clicking. Hidden names (a dot
// first) show when asked for.
import { get } from './api.js';
import { el, clear, append, bytes, visible } from './dom.js';

// The plug-in's icons: a folder, a file, a drive, a file gone.
const ICONS = { folder: 106, file: 110, device: 104, broken: 111 };

// `want`: 'source' (a file or a device is chosen) or 'folder' (the folder shown is
// chosen). Resolves to the chosen path, or null.
export function pickPath(dialog, { title, start, want }) {
  return new Promise((resolve) => {
    let hidden = false;
    const finish = (path) => { dialog.close(); resolve(path); };
    dialog.addEventListener('cancel', () => resolve(null), { once: true });

    async function show(path) {
      let listing;
      try {
        listing = await get('/api/local', path ? { path } : {});
      } catch (e) {
        // A folder the system does not let us read: say so, stay where we were.
        const said = dialog.open && dialog.querySelector('#picker-words');
        if (said) { said.textContent = e.message; return; }
        // A start that is not there (an output folder still to be made): the folder above it.
        if (path && path !== '/') { show(path.slice(0, path.lastIndexOf('/')) || '/'); return; }
        listing = { path: '', parent: null, entries: [], places: [], error: e.message };
      }
      const showHidden = el('input', { type: 'checkbox', id: 'picker-hidden' });
      showHidden.checked = hidden;
      showHidden.addEventListener('change', () => { hidden = showHidden.checked; show(listing.path); });
      const up = el('button', { type: 'button', id: 'picker-up', disabled: listing.parent === null }, 'Up');
      up.addEventListener('click', () => show(listing.parent));
      const places = listing.places.map((p) => {
        const b = el('button', { type: 'button', className: 'place' }, visible(p));
        b.addEventListener('click', () => show(p));
        return b;
      });
      const rows = el('tbody');
      for (const entry of listing.entries) {
        if (!hidden && entry.name.startsWith('.')) continue;
        const enter = entry.kind === 'folder';
        const choosable = want === 'source' && (entry.kind === 'file' || entry.kind === 'device');
        const tr = el('tr', { className: `kind-${entry.kind}` + (enter || choosable ? ' usable' : ''), dataset: { name: entry.name } },
          el('td', {}, el('img', { className: 'icon', alt: '', src: `/icon_${ICONS[entry.kind] || 110}.ico` })),
          el('td', { className: 'name' }, visible(entry.name), entry.link ? el('span', { className: 'mark' }, 'link') : null),
          el('td', { className: 'num' }, entry.size !== undefined ? bytes(entry.size) : ''));
        if (enter) tr.addEventListener('click', () => show(entry.path));
        else if (choosable) tr.addEventListener('click', () => finish(entry.path));
        rows.append(tr);
      }
      const choose = el('button', { type: 'button', id: 'picker-choose' }, 'Choose this folder');
      choose.addEventListener('click', () => finish(listing.path));
      const cancel = el('button', { type: 'button', id: 'picker-cancel' }, 'Cancel');
      cancel.addEventListener('click', () => finish(null));
      const notes = [];
      if (listing.truncated) notes.push('only the first entries are shown');
      if (listing.unnamed) notes.push(`${listing.unnamed} names that are not UTF-8 are not shown`);
      append(clear(dialog),
        el('h3', {}, title),
        el('div', { className: 'picker-places' }, places),
        el('div', { className: 'picker-where' }, up, el('code', { id: 'picker-path' }, visible(listing.path))),
        el('p', { id: 'picker-words', className: 'error' }, listing.error || ''),
        el('div', { className: 'picker-list' }, el('table', {}, rows)),
        notes.length ? el('p', { className: 'hint' }, notes.join('; ')) : null,
        el('div', { className: 'buttons' }, el('label', {}, showHidden, ' hidden names'),
          want === 'folder' ? choose : null, cancel));
      if (!dialog.open) dialog.showModal();
    }
    show(start || '');
  });
}
