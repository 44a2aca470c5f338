// The page: opens a source, shows its tree, a folder's files and an object's details, and
// recovers a selection. Everything it shows comes from the server's JSON API and its
// event stream.
import { get, post, serverGone, SERVER_GONE } from './api.js';
import { Tree } from './tree.js';
import { ItemList } from './list.js';
import { Details } from './details.js';
import { Gallery } from './gallery.js';
import { Selection, RecoveryBar } from './recover.js';
import { FormDialogs, showDrives } from './dialogs.js';
import { pickPath } from './picker.js';

const $ = (id) => document.getElementById(id);
const phaseText = $('phase');

let gone = false;
function showError(e) {
  if (gone) return;  // what the page says then stays
  phaseText.textContent = e.message || String(e);
  $('status').classList.add('failed');
}

// The server has ended: nothing on the page can work any more, and it says so.
function showGone() {
  if (gone) return;
  gone = true;
  phaseText.textContent = SERVER_GONE;
  $('status').classList.add('failed');
  document.body.dataset.phase = 'gone';
  for (const control of document.querySelectorAll('button, input')) control.disabled = true;
}
serverGone.addEventListener('gone', showGone);

const selection = new Selection(() => recovery.update());
const details = new Details($('details'), { onError: showError });
const list = new ItemList({
  body: $('item-rows'), table: $('items'), spacer: $('list-spacer'), scroller: $('list-scroll'), count: $('list-count'),
  filter: $('name-filter'), deletedOnly: $('deleted-only'),
  headers: [...document.querySelectorAll('#item-header th[data-sort]')], selectAll: $('select-all'),
  selection, onSelect: (item) => details.show(item), onError: showError,
});
const gallery = new Gallery({
  root: $('gallery'), list: [$('item-header'), $('list-scroll')], switches: [...document.querySelectorAll('#view-switch button')],
  filter: $('name-filter'), deletedOnly: $('deleted-only'), selection, onSelect: (item) => details.show(item), onError: showError,
});
// Back in the list, its boxes show what the gallery selected.
for (const button of document.querySelectorAll('#view-switch button[data-view="list"]')) {
  button.addEventListener('click', () => { list.render(); list.showWholeSelected(); });
}
const tree = new Tree($('tree'), {
  selection, onError: showError,
  onOpenFolder: (folder) => { list.show(folder); gallery.show(folder); details.show(folder); },
});
const recovery = new RecoveryBar({
  selectionText: $('selection'), outDir: $('out-dir'), checkButton: $('check-out'), outWords: $('out-words'),
  selectedButton: $('recover-selected'), allButton: $('recover-all'), box: $('recovery'),
  progress: $('recover-progress'), facts: $('recover-facts'), cancelButton: $('cancel-recovery'), account: $('account'),
  planDialog: $('plan-dialog'),
}, { selection, onError: showError });
const forms = new FormDialogs($('form-dialog'), $('form-body'), { onError: showError });

let treeShown = false;
function phase(name, words, source) {
  if (gone) return;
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
  $('browse-source').disabled = open;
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

// Paths chosen by clicking through this machine's folders; the folder of what the field
// holds is where the browser starts.
function folderOf(path) { return path.includes('/') ? path.slice(0, path.lastIndexOf('/')) || '/' : ''; }
$('browse-source').addEventListener('click', async () => {
  const path = await pickPath($('picker-dialog'), { title: 'Choose the disk image', start: folderOf($('source-path').value), want: 'source' });
  if (path) $('source-path').value = path;
});
$('browse-out').addEventListener('click', async () => {
  const path = await pickPath($('picker-dialog'), { title: 'Choose the output folder', start: $('out-dir').value, want: 'folder' });
  if (path) { $('out-dir').value = path; recovery.check(); }
});

$('drives-button').addEventListener('click', () => showDrives($('drive-dialog'), $('drive-body'), {
  onError: showError,
  onOpen: async (name) => {
    try { await post('/api/open', { drive: name, carve: $('carve').checked }); source = name; phase('parsing', '', name); } catch (e) { showError(e); }
  },
}));

// The server's events. A browser opens few connections to one server (six), and an event
// stream holds one for ever: so one tab (the holder of a lock) reads the stream and hands
// every event on to the page's other tabs.
const handlers = {
  phase: (f) => phase(f.phase, f.words, source),
  progress: (f) => {
    $('parse-progress').value = f.percent;
    if (document.body.dataset.phase === 'parsing') $('parse-action').textContent = f.action;
  },
  forms: () => forms.refresh(),
  recovery: (f) => recovery.progressed(f),
  'recovery-done': (f) => recovery.ended(f),
  // A stream that comes back may have missed an outcome: the state says it.
  open: () => refreshState().catch(showError),
  gone: () => showGone(),
};
const EVENT_NAMES = ['phase', 'progress', 'forms', 'recovery', 'recovery-done'];
const channelName = `salvor-events-${location.port}`;

function handle(name, data) {
  const run = handlers[name];
  if (run) run(data === undefined ? undefined : JSON.parse(data));
}

function readStream(share) {
  const stream = new EventSource('/api/events');
  for (const name of EVENT_NAMES) {
    stream.addEventListener(name, (e) => { share(name, e.data); handle(name, e.data); });
  }
  stream.addEventListener('open', () => { share('open'); handle('open'); });
  stream.addEventListener('error', async () => {
    // A stream that cannot reconnect, or a server that answers nothing: it has ended.
    if (stream.readyState === EventSource.CLOSED) { share('gone'); showGone(); return; }
    try { await get('/api/state'); } catch (e) { if (gone) { share('gone'); stream.close(); } }
  });
}

if ('locks' in navigator && 'BroadcastChannel' in window) {
  const channel = new BroadcastChannel(channelName);
  channel.addEventListener('message', (m) => handle(m.data.name, m.data.data));
  const share = (name, data) => channel.postMessage({ name, data });
  // Held while this tab lives; the next tab in line takes the stream when it closes.
  navigator.locks.request(channelName, () => new Promise(() => readStream(share)));
  refreshState().catch(showError);
} else {
  readStream(() => {});
}
