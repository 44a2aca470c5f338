// The plug-in's forms as dialogs built from their controls (texts, buttons, tables), and
// the drive list, which is the drive form's table.
import { get, post } from './api.js';
import { el, clear, label, bytes, visible } from './dom.js';

// The orphaned-folder question: its commands, what it does in words, and where the user's
// answer is kept for the rest of the session in this tab.
const SEARCH_ORPHANED = 131, SKIP_ORPHANED = 132;
const ORPHANED_WORDS = 'Yes also searches the source for folders whose parent folder is gone (the remains of ' +
  'deleted folders) and lists them with what they hold. It reads every part of the file system, so on a large ' +
  'disk the reading takes much longer. No lists the folders as the file system holds them.';
const ORPHANED_KEPT = `salvor-orphaned-${location.port}`;

function isOrphanedQuestion(form) {
  const commands = form.controls.filter((c) => c.type === 1).map((c) => c.command);
  return commands.includes(SEARCH_ORPHANED) && commands.includes(SKIP_ORPHANED);
}

export class FormDialogs {
  constructor(dialog, body, { onError }) {
    this.dialog = dialog;
    this.body = body;
    this.onError = onError;
    this.showing = null;
  }

  // Shows the first form not yet answered.
  async refresh() {
    let state;
    try { state = await get('/api/state'); } catch (e) { this.onError(e); return; }
    const form = state.forms[0];
    if (!form) { if (this.dialog.open) this.dialog.close(); this.showing = null; return; }
    if (this.showing === form.number && this.dialog.open) return;
    const orphaned = isOrphanedQuestion(form);
    const kept = orphaned ? Number(sessionStorage.getItem(ORPHANED_KEPT)) : 0;
    if ((kept === SEARCH_ORPHANED || kept === SKIP_ORPHANED) && this.autoAnswered !== form.number) {
      this.autoAnswered = form.number;
      this.answer(form.number, kept, false);
      return;
    }
    this.showing = form.number;
    clear(this.body);
    const buttons = el('div', { className: 'buttons' });
    for (const c of form.controls) {
      if (c.type === 1) {
        const b = el('button', { type: 'button', dataset: { command: c.command } }, label(c.text));
        b.addEventListener('click', () => {
          if (orphaned) sessionStorage.setItem(ORPHANED_KEPT, String(c.command));
          this.answer(form.number, c.command);
        });
        // The long search is never the answer of a key pressed without reading.
        if (orphaned ? c.command === SKIP_ORPHANED : c.isDefault) b.setAttribute('autofocus', '');
        buttons.append(b);
      } else if (c.table) {
        this.body.append(el('table', {}, el('thead', {}, el('tr', {}, c.table.header.map((h) => el('th', {}, h)))),
          el('tbody', {}, c.table.rows.map((r) => el('tr', {}, r.map((t) => el('td', {}, t)))))));
      } else if (c.text) {
        this.body.append(el('p', {}, c.text));
      }
    }
    if (orphaned) {
      this.body.append(el('p', { className: 'explained' }, ORPHANED_WORDS),
        el('p', { className: 'hint' }, 'Your answer is kept for the other sources you open in this tab.'));
    }
    if (!buttons.childElementCount) {
      const ok = el('button', { type: 'button' }, 'OK');
      ok.addEventListener('click', () => this.answer(form.number, 0));
      buttons.append(ok);
    }
    this.body.append(buttons);
    this.dialog.dataset.form = String(form.number);
    if (!this.dialog.open) this.dialog.showModal();
  }

  async answer(number, command, shown = true) {
    try { await post('/api/forms/answer', { form: number, command }); } catch (e) { this.onError(e); }
    if (shown) this.dialog.close();
    this.showing = null;
    this.refresh();
  }
}

// A drive: its size in binary units where the server knows it in bytes, the file systems
// on it (a disk's partitions' too), and its Open button.
function driveRow(drive, open) {
  const button = el('button', { type: 'button' }, 'Open');
  button.addEventListener('click', open);
  const size = drive.size !== null ? bytes(drive.size) : drive.sizeMb ? `${drive.sizeMb} MB` : '';
  const systems = drive.fileSystems.length ? drive.fileSystems.join(', ') : 'none known';
  return el('tr', { dataset: { name: drive.name } }, el('td', {}, visible(drive.name)), el('td', {}, drive.kind),
    el('td', { className: 'file-systems' }, visible(systems)), el('td', { className: 'num size' }, size), el('td', {}, button));
}

export async function showDrives(dialog, body, { onOpen, onError }) {
  clear(body).append(el('p', {}, 'Asking the plug-in for the drives…'));
  if (!dialog.open) dialog.showModal();
  let drives;
  try { ({ drives } = await post('/api/drives')); } catch (e) { clear(body).append(el('p', { className: 'error' }, e.message)); }
  const close = el('button', { type: 'button' }, 'Close');
  close.addEventListener('click', () => dialog.close());
  if (drives) {
    clear(body).append(el('h3', {}, 'Drives'));
    if (drives.length === 0) body.append(el('p', {}, 'No drives found.'));
    else body.append(el('table', {},
      el('thead', {}, el('tr', {}, ['Name', 'Kind', 'File systems', 'Size', ''].map((h) => el('th', {}, h)))),
      el('tbody', {}, drives.map((d) => driveRow(d, () => { dialog.close(); onOpen(d.name); })))));
  }
  body.append(el('div', { className: 'buttons' }, close));
  void onError;
}
