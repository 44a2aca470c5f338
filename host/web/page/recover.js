// The selection (a folder takes its subtree) and the recovery: output folder checked on
// the server's side, progress from the event stream, cancel, and the run's account.
import { post } from './api.js';
import { el, clear, bytes, duration, visible } from './dom.js';
import { confirmPlan } from './plan.js';

export class Selection {
  constructor(onChange) { this.items = new Map(); this.onChange = onChange; }
  has(id) { return this.items.has(id); }
  toggle(entry, on) {
    if (on) this.items.set(entry.id, entry); else this.items.delete(entry.id);
    this.onChange();
  }
  // An entry's box clicked: with `range`, every entry of `rows` (as they are shown) from
  // the one clicked before (`anchorId`) to this one takes its state.
  click(rows, anchorId, entry, on, range) {
    const from = range && anchorId !== null ? rows.findIndex((r) => r.id === anchorId) : -1;
    const to = rows.findIndex((r) => r.id === entry.id);
    if (from >= 0 && to >= 0) this.setMany(rows.slice(Math.min(from, to), Math.max(from, to) + 1), on);
    else this.toggle(entry, on);
  }
  setMany(entries, on) {
    for (const entry of entries) if (on) this.items.set(entry.id, entry); else this.items.delete(entry.id);
    this.onChange();
  }
  ids() { return [...this.items.keys()]; }
  words() {
    if (this.items.size === 0) return 'nothing selected';
    let files = 0, folders = 0, size = 0;
    for (const e of this.items.values()) {
      if (e.kind === 'file') { files++; size += e.size || 0; } else folders++;
    }
    const parts = [];
    if (files) parts.push(`${files} file${files === 1 ? '' : 's'} (${bytes(size)})`);
    if (folders) parts.push(`${folders} folder${folders === 1 ? '' : 's'} with everything inside`);
    return `selected: ${parts.join(' and ')}`;
  }
}

// How a run ended, as the headline says it.
const ENDINGS = {
  finished: 'Finished',
  cancelled: 'Cancelled',
  'output-failed': 'Stopped: the output folder could not be written',
};

export class RecoveryBar {
  constructor(parts, { selection, onError }) {
    Object.assign(this, parts);
    this.selection = selection;
    this.onError = onError;
    this.ready = false;
    this.running = false;
    this.checkButton.addEventListener('click', () => this.check());
    this.selectedButton.addEventListener('click', () => this.start(this.selection.ids()));
    this.allButton.addEventListener('click', () => this.start('all'));
    this.cancelButton.addEventListener('click', () => this.cancel());
  }

  update() {
    this.selectionText.textContent = this.selection.words();
    this.selectedButton.disabled = !this.ready || this.running || this.selection.items.size === 0;
    this.allButton.disabled = !this.ready || this.running;
  }

  async check() {
    try {
      const answer = await post('/api/output/check', { path: this.outDir.value });
      this.outWords.textContent = answer.ok ? (answer.exists ? 'the folder can be written' : 'the folder will be made') : answer.words;
      this.outWords.className = answer.ok ? '' : 'error';
      return answer.ok;
    } catch (e) { this.onError(e); return false; }
  }

  async start(ids) {
    if (!(await this.check())) return;
    const confirmed = await confirmPlan(this.planDialog, ids, this.outDir.value);
    if (!confirmed) return;
    try {
      await post('/api/recover', { ids, out: this.outDir.value, sameDisk: confirmed.sameDisk });
      this.running = true;
      this.account.hidden = true;
      this.box.hidden = false;
      this.progress.removeAttribute('value');
      this.facts.textContent = 'starting…';
      this.update();
    } catch (e) { this.onError(e); }
  }

  async cancel() {
    this.cancelButton.disabled = true;
    try { await post('/api/recover/cancel'); } catch (e) { this.onError(e); }
  }

  // A "recovery" event.
  progressed(facts) {
    this.running = true;
    this.box.hidden = false;
    if (facts.bytesTotal) this.progress.value = Math.min(100, (100 * facts.bytesDone) / facts.bytesTotal);
    const total = facts.filesTotal === null ? '?' : facts.filesTotal;
    this.facts.textContent = `${facts.cancelled ? 'cancelling… ' : ''}${facts.filesDone} of ${total} files, ` +
      `${bytes(facts.bytesDone)} of ${bytes(facts.bytesTotal)}, ${bytes(Math.round(facts.bytesPerSecond))}/s, ` +
      `${duration(facts.secondsLeft)} left${facts.current ? ` — ${visible(facts.current)}` : ''}`;
    this.box.dataset.filesDone = String(facts.filesDone);
    this.update();
  }

  // A "recovery-done" event, or the last run at start.
  ended(done) {
    this.running = false;
    this.box.hidden = true;
    this.cancelButton.disabled = false;
    this.account.hidden = false;
    clear(this.account).append(
      el('strong', { id: 'account-ending' }, ENDINGS[done.ending] || 'Ended'),
      ` — recovered ${done.recovered}, partial ${done.partial}, not recovered ${done.notRecovered}`,
      el('pre', { id: 'account-summary' }, done.summary),
      el('a', { href: '/api/log', target: '_blank', rel: 'noopener' }, 'the run\'s log'),
      done.report ? ' · ' : null,
      done.report ? el('a', { href: '/api/report', target: '_blank', rel: 'noopener' }, 'the report') : null);
    this.account.dataset.ending = done.ending;
    this.update();
  }
}
