// The picture gallery: thumbnails of a folder's pictures, or of every picture of the
// volume it lies on (the carved ones included), in place of the list. The server makes
// each thumbnail from its own decode of the file; the page never gets a file's bytes.
// Pictures are selected as the list's files are: a box each, Shift for a range.
import { get } from './api.js';
import { el, clear, visible } from './dom.js';

const PAGE = 500;

export class Gallery {
  constructor({ root, list, switches, filter, deletedOnly, selection, onSelect, onError }) {
    Object.assign(this, { root, list, switches, filter, deletedOnly, selection, onSelect, onError });
    this.mode = 'list';
    this.folder = null;
    this.pictures = [];
    this.anchorId = null;
    this.generation = 0;
    for (const button of switches) button.addEventListener('click', () => this.setMode(button.dataset.view));
    // The keyboard, as in the list: arrows move the current picture, Space selects it
    // (Shift: the range to it), Enter shows it.
    root.tabIndex = 0;
    root.addEventListener('keydown', (event) => this.key(event));
    filter.addEventListener('input', () => { if (this.mode !== 'list') this.render(); });
    deletedOnly.addEventListener('change', () => { if (this.mode !== 'list') this.render(); });
  }

  show(folder) {
    this.folder = folder;
    if (this.mode !== 'list') this.load();
  }

  setMode(mode) {
    this.mode = mode;
    for (const button of this.switches) button.setAttribute('aria-pressed', String(button.dataset.view === mode));
    const pictures = mode !== 'list';
    for (const part of this.list) part.hidden = pictures;
    this.root.hidden = !pictures;
    if (pictures) this.load();
  }

  async load() {
    const generation = ++this.generation;
    this.pictures = [];
    this.anchorId = null;
    clear(this.root);
    if (!this.folder) {
      this.root.append(el('p', { className: 'hint' }, 'Open a folder or a volume in the tree.'));
      return;
    }
    this.root.append(el('p', { className: 'hint' }, 'Looking for pictures…'));
    try {
      for (let offset = 0; ;) {
        const page = await get('/api/pictures', { id: this.folder.id, scope: this.mode, offset, limit: PAGE });
        if (generation !== this.generation) return;
        this.pictures.push(...page.pictures);
        this.title = page.name;
        offset += page.pictures.length;
        if (offset >= page.matched || page.pictures.length === 0) break;
      }
    } catch (e) {
      if (generation === this.generation) clear(this.root).append(el('p', { className: 'error' }, e.message));
      return;
    }
    this.render();
  }

  // The pictures the list's filter and "deleted only" let through.
  shown() {
    const part = this.filter.value.toLowerCase();
    return this.pictures.filter((p) => (!this.deletedOnly.checked || p.deleted) && p.name.toLowerCase().includes(part));
  }

  render() {
    const shown = this.shown();
    const where = this.mode === 'volume' ? `every picture of ${visible(this.title)}` : `the pictures of ${visible(this.title)}`;
    clear(this.root).append(el('p', { className: 'hint', id: 'gallery-count' },
      `${shown.length} of ${this.pictures.length} pictures: ${where}`));
    const grid = el('div', { className: 'tiles' });
    for (const picture of shown) grid.append(this.tile(picture, shown));
    this.root.append(grid);
  }

  tile(picture, shown) {
    const check = el('input', { type: 'checkbox', title: 'Select' });
    check.checked = this.selection.has(picture.id);
    check.addEventListener('click', (event) => {
      this.selection.click(shown, this.anchorId, picture, check.checked, event.shiftKey);
      this.anchorId = picture.id;
      this.showChecks();
    });
    const frame = el('div', { className: 'thumb' });
    const img = el('img', { alt: visible(picture.name), loading: 'lazy', decoding: 'async' });
    img.addEventListener('error', async () => {
      // The thumbnail request failed: ask again to read why.
      let why = 'no thumbnail';
      try { await get('/api/thumbnail', { id: picture.id }); } catch (e) { why = e.message; }
      clear(frame).append(el('span', { className: 'why' }, why));
      tile.classList.add('unreadable');
    });
    img.src = `/api/thumbnail?id=${encodeURIComponent(picture.id)}`;
    frame.append(img);
    const tile = el('figure', {
      className: 'tile' + (picture.deleted ? ' deleted' : '') + (picture.carved ? ' carved' : ''),
      dataset: { id: picture.id }, title: `${visible(picture.place)}/${visible(picture.name)}`,
    }, frame, el('figcaption', {}, check, el('span', { className: 'name' }, visible(picture.name)),
      picture.deleted ? el('span', { className: 'mark' }, 'deleted') : null,
      picture.carved ? el('span', { className: 'mark carved' }, 'carved') : null),
    this.mode === 'volume' ? el('div', { className: 'place' }, visible(picture.place)) : null);
    tile.addEventListener('click', (event) => {
      if (event.target === check) return;
      for (const t of this.root.querySelectorAll('.tile.current')) t.classList.remove('current');
      tile.classList.add('current');
      this.root.focus({ preventScroll: true });
      this.onSelect(picture);
    });
    return tile;
  }

  showChecks() {
    for (const t of this.root.querySelectorAll('.tile')) t.querySelector('input').checked = this.selection.has(Number(t.dataset.id));
  }

  key(event) {
    const tiles = [...this.root.querySelectorAll('.tile')];
    if (tiles.length === 0) return;
    const at = tiles.findIndex((t) => t.classList.contains('current'));
    // Tiles in a row share their top.
    const across = Math.max(1, tiles.filter((t) => t.offsetTop === tiles[0].offsetTop).length);
    const moves = { ArrowRight: 1, ArrowLeft: -1, ArrowDown: across, ArrowUp: -across, Home: -Infinity, End: Infinity };
    const shown = this.shown();
    if (event.key in moves) {
      const next = tiles[Math.min(tiles.length - 1, Math.max(0, at < 0 ? 0 : at + moves[event.key]))];
      for (const t of tiles) t.classList.toggle('current', t === next);
      next.scrollIntoView({ block: 'nearest' });
    } else if (event.key === ' ' && at >= 0) {
      const picture = shown[at];
      this.selection.click(shown, this.anchorId, picture, !this.selection.has(picture.id), event.shiftKey);
      this.anchorId = picture.id;
      this.showChecks();
    } else if (event.key === 'Enter' && at >= 0) {
      this.onSelect(shown[at]);
    } else {
      return;
    }
    event.preventDefault();
  }
}
