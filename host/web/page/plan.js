// Before a recovery starts: its total ("2,314 files, 3.1 GiB into /media/usb/rescue (58 GiB
// free)") and what speaks against it, for the user to confirm. Writing onto the source's
// own disk needs a tick of its own.
import { post } from './api.js';
import { el, clear } from './dom.js';

// Resolves to null (the user went back) or { sameDisk } for the recovery's request.
export async function confirmPlan(dialog, ids, out) {
  clear(dialog).append(el('p', { className: 'hint' }, 'Counting what the recovery takes…'));
  if (!dialog.open) dialog.showModal();
  let plan;
  try {
    plan = await post('/api/recover/plan', { ids, out });
  } catch (e) {
    plan = { ok: false, words: e.message };
  }
  return new Promise((resolve) => {
    // Emptied as it closes: the next plan is never confused with this one.
    const finish = (answer) => { dialog.close(); clear(dialog); resolve(answer); };
    const back = el('button', { type: 'button', id: 'plan-back' }, 'Back');
    back.addEventListener('click', () => finish(null));
    dialog.addEventListener('cancel', () => resolve(null), { once: true });
    clear(dialog).append(el('h3', {}, 'Recover'));
    if (!plan.ok) {
      dialog.append(el('p', { className: 'error', id: 'plan-words' }, plan.words), el('div', { className: 'buttons' }, back));
      return;
    }
    const go = el('button', { type: 'button', id: 'plan-go', autofocus: true }, 'Recover');
    go.addEventListener('click', () => finish({ sameDisk: plan.onSource }));
    dialog.append(el('p', { id: 'plan-words' }, plan.words));
    for (const warning of plan.warnings) dialog.append(el('p', { className: 'error warning' }, warning));
    if (plan.onSource) {
      const anyway = el('input', { type: 'checkbox', id: 'plan-same-disk' });
      go.disabled = true;
      anyway.addEventListener('change', () => { go.disabled = !anyway.checked; });
      dialog.append(el('label', {}, anyway, ' write onto the source\'s disk anyway'));
    }
    if (plan.files === 0) go.disabled = true;
    dialog.append(el('div', { className: 'buttons' }, back, go));
    (go.disabled ? back : go).focus();
  });
}
