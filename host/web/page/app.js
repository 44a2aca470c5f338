// The page: opens a source, shows its tree, a folder's files and an object's details, and
// recovers a selection. Everything it shows comes from the server's JSON API and its
// event stream.
import { get, post } from './api.js';
import { Tree } from './tree.js';
import { ItemList } from './list.js';
import { Details } from './details.js';
import { Selection, RecoveryBar } from './recover.js';
import { FormDialogs, showDrives } from './dialogs.js';

const $ = (id) => document.getElementById(id);
const phaseText = $('phase');

function showError(e) {
  phaseText.textContent = e.message || String(e);
  $('status').classList.add('failed');
}

const selection = new Selection(() => recovery.update());
const details = new Details($('details'), { onError: showError });
const list = new ItemList({
  body: $('item-rows'), table: $('items'), spacer: $('list-spacer'), scroller: $('list-scroll'), count: $('list-count'),
  filter: $('name-filter'), deletedOnly: $('deleted-only'),
  headers: [...document.querySelectorAll('#item-header th[data-sort]')],
  selection, onSelect: (item) => details.show(item), onError: showError,
});
const tree = new Tree($('tree'), {
  selection, onError: showError,
  onOpenFolder: (folder) => { list.show(folder); details.show(folder); },
});
const recovery = new RecoveryBar({
  selectionText: $('selection'), outDir: $('out-dir'), checkButton: $('check-out'), outWords: $('out-words'),
  selectedButton: $('recover-selected'), allButton: $('recover-all'), box: $('recovery'),
  progress: $('recover-progress'), facts: $('recover-facts'), cancelButton: $('cancel-recovery'), account: $('account'),
}, { selection, onError: showError });
const forms = new FormDialogs($('form-dialog'), $('form-body'), { onError: showError });

let treeShown = false;
function phase(name, words, source) {
  $('status').classList.toggle('failed', ['nothing', 'engine-failed', 'failed'].includes(name));
  const said = { idle: 'no source open', parsing: 'reading the source…', ready: 'ready', nothing: 'nothing to recover',
    'engine-failed': 'the source could not be read', failed: 'the source could not be opened' }[name] || name;
  phaseText.textContent = source ? `${source}: ${words || said}` : (words || said);
  document.body.dataset.phase = name;
  $('parse-progress').hidden = name !== 'parsing';
  if (name !== 'parsing') $('parse-action').textContent = '';
  const open = name !== 'idle';
  $('open-button').disabled = open;
  $('drives-button').disabled = open;
  $('carve').disabled = open;
  recovery.ready = name === 'ready';
  recovery.update();
  if (name === 'ready' && !treeShown) {
    treeShown = true;
    tree.load().catch(showError);
  }
}

let source = '';
async function refreshState() {
  const state = await get('/api/state');
  source = state.source;
  if (state.source) $('source-path').value = state.source;
  $('carve-box').hidden = !state.canCarve;
  phase(state.phase, state.words, state.source);
  if (state.lastRecovery) recovery.ended(state.lastRecovery);
  forms.refresh();
}

$('open-form').addEventListener('submit', async (event) => {
  event.preventDefault();
  try {
    await post('/api/open', { path: $('source-path').value, carve: $('carve').checked });
    source = $('source-path').value;
    phase('parsing', '', source);
  } catch (e) { showError(e); }
});

$('drives-button').addEventListener('click', () => showDrives($('drive-dialog'), $('drive-body'), {
  onError: showError,
  onOpen: async (name) => {
    try { await post('/api/open', { drive: name, carve: $('carve').checked }); source = name; phase('parsing', '', name); } catch (e) { showError(e); }
  },
}));

const events = new EventSource('/api/events');
events.addEventListener('phase', (e) => { const f = JSON.parse(e.data); phase(f.phase, f.words, source); });
events.addEventListener('progress', (e) => {
  const f = JSON.parse(e.data);
  $('parse-progress').value = f.percent;
  if (document.body.dataset.phase === 'parsing') $('parse-action').textContent = f.action;
});
events.addEventListener('forms', () => forms.refresh());
events.addEventListener('recovery', (e) => recovery.progressed(JSON.parse(e.data)));
events.addEventListener('recovery-done', (e) => recovery.ended(JSON.parse(e.data)));
// A stream that comes back may have missed an outcome: the state says it.
events.addEventListener('open', () => refreshState().catch(showError));
