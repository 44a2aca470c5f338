// A folder's files: sorted, filtered and paged by the server, each page read when it
// comes into view. The scroll bar is the whole folder's; only the rows in view are in the
// document (a folder of 100,000 files is a few dozen table rows).
import { get } from './api.js';
import { el, clear, icon, visible } from './dom.js';

const PAGE = 200;
const ROW_HEIGHT = 22;  // px: one line per row (style.css keeps it so)
const OVERSCAN = 10;

export class ItemList {
  constructor({ body, table, spacer, scroller, count, filter, deletedOnly, headers, selectAll, selection, onSelect, onError }) {
    Object.assign(this, { body, table, spacer, scroller, count, filter, deletedOnly, headers, selectAll, selection, onSelect, onError });
    this.anchorId = null;
    selectAll.addEventListener('click', () => this.selectWhole(selectAll.checked).catch(onError));
    this.folder = null;
    this.sort = 'id';
    this.order = 'asc';
    this.generation = 0;
    this.matched = 0;
    this.rows = [];  // sparse: the pages read so far, at their places in the whole folder
    this.currentId = null;
    scroller.addEventListener('scroll', () => this.render());
    // The keyboard: up and down move the current file, Space selects it, Enter shows it.
    scroller.tabIndex = 0;
    scroller.addEventListener('keydown', (event) => this.key(event));
    new ResizeObserver(() => this.render()).observe(scroller);
    let timer = null;
    filter.addEventListener('input', () => { clearTimeout(timer); timer = setTimeout(() => this.reload(), 200); });
    deletedOnly.addEventListener('change', () => this.reload());
    for (const th of headers) th.addEventListener('click', () => this.sortBy(th.dataset.sort));
  }

  show(folder) {
    this.folder = folder;
    this.reload();
  }

  sortBy(key) {
    if (this.sort === key) this.order = this.order === 'asc' ? 'desc' : 'asc';
    else { this.sort = key; this.order = 'asc'; }
    for (const th of this.headers) {
      th.classList.toggle('sorted-asc', th.dataset.sort === this.sort && this.order === 'asc');
      th.classList.toggle('sorted-desc', th.dataset.sort === this.sort && this.order === 'desc');
    }
    this.reload();
  }

  // keepPlace: the same view read again (a sorted folder that has become whole): the
  // scroll bar keeps the folder's length meanwhile, so the view stays where the user was.
  reload(keepPlace = false) {
    this.generation++;
    this.rows = [];
    this.pages = new Map();  // page number → 'loading', 'part' (more may come) or 'whole'
    this.loaded = 0;
    if (!keepPlace) this.matched = 0;
    this.complete = false;
    this.sawIncomplete = false;
    this.polling = false;
    if (!keepPlace) this.scroller.scrollTop = 0;
    this.count.textContent = '';
    this.anchorId = null;
    this.wholeChosen = false;
    this.render();
  }

  // The pages of the rows in view, each read once (again while the folder still arrives).
  fetchVisible(first, last) {
    if (!this.folder) return;
    const lastPage = Math.floor(Math.max(first, last - 1) / PAGE);
    for (let p = Math.floor(first / PAGE); p <= lastPage; p++) this.loadPage(p);
  }

  async loadPage(p) {
    const state = this.pages.get(p);
    if (state === 'loading' || state === 'whole') return;
    this.pages.set(p, 'loading');
    const generation = this.generation;
    let page;
    try {
      page = await get('/api/items', {
        id: this.folder.id, offset: p * PAGE, limit: PAGE, sort: this.sort, order: this.order,
        filter: this.filter.value, deleted: this.deletedOnly.checked ? 1 : 0,
      });
    } catch (e) {
      if (generation === this.generation) this.pages.delete(p);
      this.onError(e);
      return;
    }
    if (generation !== this.generation) return;
    page.rows.forEach((row, k) => {
      if (this.rows[p * PAGE + k] === undefined) this.loaded++;
      this.rows[p * PAGE + k] = row;
    });
    this.pages.set(p, page.complete || page.rows.length === PAGE ? 'whole' : 'part');
    this.matched = page.matched;
    this.complete = page.complete;
    if (!page.complete) this.sawIncomplete = true;
    const expected = page.expected >= 0 ? page.expected : '?';
    this.count.textContent = page.complete
      ? `${page.matched} of ${page.arrived} files`
      : `${page.matched} of ${page.arrived} files so far (${expected} in the folder)`;
    this.body.dataset.loaded = String(this.loaded);
    this.body.dataset.complete = String(page.complete);
    // A sort of a folder still arriving changes once it is whole: read it again then.
    if (this.complete && this.sawIncomplete && this.sort !== 'id') { this.reload(true); return; }
    if (!this.complete) this.poll(generation);
    this.render();
    this.showWholeSelected();
  }

  // Reads every page from row `lo` to row `hi` that is not read yet (a range the user chose).
  async readRows(lo, hi) {
    const generation = this.generation;
    for (let tries = 0; tries < 100 && generation === this.generation; tries++) {
      const missing = [];
      for (let p = Math.floor(lo / PAGE); p <= Math.floor(hi / PAGE); p++) if (this.pages.get(p) !== 'whole') missing.push(p);
      if (missing.length === 0) return true;
      await Promise.all(missing.map((p) => this.loadPage(p)));
      await new Promise((done) => setTimeout(done, 50));  // a page another call was reading
    }
    return false;
  }

  // While the folder arrives, the view is read again until it is whole.
  poll(generation) {
    if (this.polling) return;
    this.polling = true;
    setTimeout(() => {
      if (generation !== this.generation) return;
      this.polling = false;
      for (const [p, state] of this.pages) if (state === 'part') this.pages.delete(p);
      this.render();
    }, 300);
  }

  key(event) {
    if (event.target !== this.scroller || this.rows.length === 0) return;
    const at = this.rows.findIndex((r) => r !== undefined && r.id === this.currentId);
    const page = Math.max(1, Math.floor(this.scroller.clientHeight / ROW_HEIGHT) - 1);
    const moves = { ArrowDown: 1, ArrowUp: -1, PageDown: page, PageUp: -page, Home: -Infinity, End: Infinity };
    if (event.key in moves) {
      const next = Math.min(Math.max(this.rows.length, this.matched) - 1, Math.max(0, at < 0 ? 0 : at + moves[event.key]));
      if (this.rows[next]) this.makeCurrent(this.rows[next]);  // a row not read yet is shown once it is
      const top = next * ROW_HEIGHT;
      if (top < this.scroller.scrollTop) this.scroller.scrollTop = top;
      else if (top + ROW_HEIGHT > this.scroller.scrollTop + this.scroller.clientHeight)
        this.scroller.scrollTop = top + ROW_HEIGHT - this.scroller.clientHeight;
      this.render();
    } else if (event.key === ' ' && at >= 0) {
      const item = this.rows[at];
      this.check(item, !this.selection.has(item.id), event.shiftKey).catch(this.onError);
    } else if (event.key === 'Enter' && at >= 0) {
      this.onSelect(this.rows[at]);
    } else {
      return;
    }
    event.preventDefault();
  }

  makeCurrent(item) {
    this.currentId = item.id;
    for (const tr of this.body.querySelectorAll('tr')) tr.classList.toggle('current', Number(tr.dataset.id) === item.id);
  }

  // The rows in view, placed where they stand in the whole list; the scroll bar is the
  // whole folder's, and a row not read yet is an empty one until its page comes.
  render() {
    const total = Math.max(this.rows.length, this.matched);
    this.spacer.style.height = `${total * ROW_HEIGHT}px`;
    const first = Math.max(0, Math.floor(this.scroller.scrollTop / ROW_HEIGHT) - OVERSCAN);
    const last = Math.min(total, first + Math.ceil(this.scroller.clientHeight / ROW_HEIGHT) + 2 * OVERSCAN);
    this.table.style.transform = `translateY(${first * ROW_HEIGHT}px)`;
    clear(this.body);
    for (let i = first; i < last; i++) this.body.append(this.rows[i] ? this.row(this.rows[i]) : el('tr', { className: 'unread' }, el('td', { colspan: 8 })));
    this.fetchVisible(first, Math.max(last, first + 1));
  }

  row(item) {
    const check = el('input', { type: 'checkbox', title: 'Select' });
    check.checked = this.selection.has(item.id);
    check.addEventListener('click', (event) => this.check(item, check.checked, event.shiftKey).catch(this.onError));
    const tr = el('tr', { className: (item.deleted ? 'deleted' : '') + (item.carved ? ' carved' : '') +
      (item.id === this.currentId ? ' current' : ''),
      dataset: { id: item.id } },
      el('td', { className: 'check' }, check),
      el('td', { className: 'icon' }, icon(item)),
      el('td', { className: 'name', title: visible(item.name) }, el('span', { className: 'name' }, visible(item.name)),
        item.deleted ? el('span', { className: 'mark' }, 'deleted') : null,
        item.carved ? el('span', { className: 'mark carved' }, 'carved') : null),
      el('td', {}, visible(item.extension)),
      el('td', { className: 'num' }, item.sizeText),
      el('td', {}, item.created),
      el('td', {}, item.modified),
      el('td', {}, item.attributes));
    tr.addEventListener('click', (event) => {
      if (event.target === check) return;
      if (event.shiftKey && this.anchorId !== null) { this.check(item, true, true).catch(this.onError); return; }
      this.makeCurrent(item);
      this.scroller.focus({ preventScroll: true });
      this.onSelect(item);
    });
    return tr;
  }

  // A file's box clicked: with Shift, every file from the one clicked last to this one
  // (as the list is sorted now) takes this one's state.
  async check(item, on, range) {
    // The rows between may not be read yet: they are, first, so the range is whole.
    const at = (id) => this.rows.findIndex((r) => r !== undefined && r.id === id);
    const from = range && this.anchorId !== null ? at(this.anchorId) : -1;
    const to = at(item.id);
    const lo = Math.min(from, to), hi = Math.max(from, to);
    const whole = from >= 0 && to >= 0 && (await this.readRows(lo, hi));
    this.selection.click(whole ? this.rows.slice(lo, hi + 1) : [item], this.anchorId, item, on, range);
    this.anchorId = item.id;
    this.render();
    this.showWholeSelected();
  }

  // Every file of the folder as it is filtered now, the ones not read yet included.
  async selectWhole(on) {
    const generation = this.generation;
    const files = [];
    for (let offset = 0; ;) {
      const page = await get('/api/items', {
        id: this.folder.id, offset, limit: 1000, sort: this.sort, order: this.order,
        filter: this.filter.value, deleted: this.deletedOnly.checked ? 1 : 0,
      });
      if (generation !== this.generation) return;
      if (!page.complete) { await new Promise((done) => setTimeout(done, 300)); continue; }
      files.push(...page.rows);
      offset += page.rows.length;
      if (offset >= page.matched || page.rows.length === 0) break;
    }
    this.selection.setMany(files, on);
    this.wholeChosen = on;
    this.render();
    this.showWholeSelected();
  }

  // The header's box: ticked when every file shown is selected, half when some are.
  showWholeSelected() {
    const chosen = this.rows.filter((r) => r !== undefined && this.selection.has(r.id)).length;
    const whole = this.wholeChosen || (this.complete && this.loaded === this.matched);
    this.selectAll.checked = whole && chosen > 0 && chosen === this.loaded;
    this.selectAll.indeterminate = chosen > 0 && !this.selectAll.checked;
    this.selectAll.disabled = !this.folder;
  }
}
