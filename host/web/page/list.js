// A folder's files: sorted, filtered and paged by the server, fetched as the user scrolls
// towards the end of what has been read. Only the rows in view are in the document (a
// folder of 20,000 files is 20,000 plain objects and a few dozen table rows).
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
    this.restoreTop = 0;
    this.rows = [];
    this.currentId = null;
    scroller.addEventListener('scroll', () => { this.render(); this.maybeMore(); });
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

  // keepPlace: the same view read again (a sorted folder that has become whole): the rows
  // come back up to where the user was, and the view stays there.
  reload(keepPlace = false) {
    this.generation++;
    this.restoreTop = keepPlace ? this.scroller.scrollTop : 0;
    this.rows = [];
    this.matched = 0;
    this.complete = false;
    this.loading = false;
    this.sawIncomplete = false;
    if (!keepPlace) this.scroller.scrollTop = 0;
    this.count.textContent = '';
    this.anchorId = null;
    this.wholeChosen = false;
    this.render();
    this.showWholeSelected();
    if (this.folder) this.more();
  }

  maybeMore() {
    const s = this.scroller;
    if (s.scrollTop + s.clientHeight >= s.scrollHeight - 10 * ROW_HEIGHT) this.more();
  }

  async more() {
    if (this.loading || !this.folder) return;
    if (this.complete && this.rows.length >= this.matched) return;
    this.loading = true;
    const generation = this.generation;
    try {
      const page = await get('/api/items', {
        id: this.folder.id, offset: this.rows.length, limit: PAGE, sort: this.sort, order: this.order,
        filter: this.filter.value, deleted: this.deletedOnly.checked ? 1 : 0,
      });
      if (generation !== this.generation) return;
      this.rows.push(...page.rows);
      this.matched = page.matched;
      this.complete = page.complete;
      if (!page.complete) this.sawIncomplete = true;
      const expected = page.expected >= 0 ? page.expected : '?';
      this.count.textContent = page.complete
        ? `${page.matched} of ${page.arrived} files`
        : `${page.matched} of ${page.arrived} files so far (${expected} in the folder)`;
      this.body.dataset.loaded = String(this.rows.length);
      this.body.dataset.complete = String(page.complete);
      this.render();
      this.showWholeSelected();
    } catch (e) {
      this.onError(e);
    } finally {
      if (generation === this.generation) this.loading = false;
    }
    if (generation !== this.generation) return;
    // A sort of a folder still arriving changes once it is whole: read it again then.
    if (this.complete && this.sawIncomplete && this.sort !== 'id') { this.reload(true); return; }
    if (this.restoreTop > 0) {
      if (this.rows.length * ROW_HEIGHT < this.restoreTop + this.scroller.clientHeight && this.rows.length < this.matched) {
        this.more();
        return;
      }
      this.scroller.scrollTop = this.restoreTop;
      this.restoreTop = 0;
      this.render();
    }
    if (!this.complete && this.rows.length < PAGE) setTimeout(() => { if (generation === this.generation) this.more(); }, 300);
    else this.maybeMore();
  }

  key(event) {
    if (event.target !== this.scroller || this.rows.length === 0) return;
    const at = this.rows.findIndex((r) => r.id === this.currentId);
    const page = Math.max(1, Math.floor(this.scroller.clientHeight / ROW_HEIGHT) - 1);
    const moves = { ArrowDown: 1, ArrowUp: -1, PageDown: page, PageUp: -page, Home: -Infinity, End: Infinity };
    if (event.key in moves) {
      const next = Math.min(this.rows.length - 1, Math.max(0, at < 0 ? 0 : at + moves[event.key]));
      this.makeCurrent(this.rows[next]);
      const top = next * ROW_HEIGHT;
      if (top < this.scroller.scrollTop) this.scroller.scrollTop = top;
      else if (top + ROW_HEIGHT > this.scroller.scrollTop + this.scroller.clientHeight)
        this.scroller.scrollTop = top + ROW_HEIGHT - this.scroller.clientHeight;
      this.render();
      this.maybeMore();
    } else if (event.key === ' ' && at >= 0) {
      const item = this.rows[at];
      this.check(item, !this.selection.has(item.id), event.shiftKey);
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

  // The rows in view, placed where they stand in the whole list.
  render() {
    this.spacer.style.height = `${this.rows.length * ROW_HEIGHT}px`;
    const first = Math.max(0, Math.floor(this.scroller.scrollTop / ROW_HEIGHT) - OVERSCAN);
    const shown = Math.ceil(this.scroller.clientHeight / ROW_HEIGHT) + 2 * OVERSCAN;
    this.table.style.transform = `translateY(${first * ROW_HEIGHT}px)`;
    clear(this.body);
    for (const item of this.rows.slice(first, first + shown)) this.body.append(this.row(item));
  }

  row(item) {
    const check = el('input', { type: 'checkbox', title: 'Select' });
    check.checked = this.selection.has(item.id);
    check.addEventListener('click', (event) => this.check(item, check.checked, event.shiftKey));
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
      if (event.shiftKey && this.anchorId !== null) { this.check(item, true, true); return; }
      this.makeCurrent(item);
      this.scroller.focus({ preventScroll: true });
      this.onSelect(item);
    });
    return tr;
  }

  // A file's box clicked: with Shift, every file from the one clicked last to this one
  // (as the list is sorted now) takes this one's state.
  check(item, on, range) {
    this.selection.click(this.rows, this.anchorId, item, on, range);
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
    const chosen = this.rows.filter((r) => this.selection.has(r.id)).length;
    const whole = this.wholeChosen || (this.complete && this.rows.length === this.matched);
    this.selectAll.checked = whole && chosen > 0 && chosen === this.rows.length;
    this.selectAll.indeterminate = chosen > 0 && !this.selectAll.checked;
    this.selectAll.disabled = !this.folder;
  }
}
