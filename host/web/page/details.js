// The property table and previews of one object: the plug-in's own preview as it answers
// it, and the file's bytes (as hex, or as a picture) from the server's private recovery.
import { get } from './api.js';
import { el, clear, label, bytes, visible } from './dom.js';

const PICTURES = ['.png', '.jpg', '.jpeg', '.jpe', '.jfif', '.gif', '.bmp', '.webp', '.tif', '.tiff'];

// The plug-in's text preview of a file that is no text (a picture, a program) reads its
// bytes as characters: undecodable ones and control characters show that it is none.
function looksLikeText(text) {
  return !/[\ufffd\u0000-\u0008\u000b\u000e-\u001f\u007f]/.test(text);
}

function hexDump(hex, offset = 0) {
  const lines = [];
  for (let at = 0; at < hex.length; at += 32) {
    const chunk = hex.slice(at, at + 32);
    const pairs = chunk.match(/../g) || [];
    const text = pairs.map((p) => { const c = parseInt(p, 16); return c >= 32 && c < 127 ? String.fromCharCode(c) : '.'; }).join('');
    lines.push(`${(offset + at / 2).toString(16).padStart(8, '0')}  ${pairs.join(' ').padEnd(47)}  ${text}`);
  }
  return lines.join('\n');
}

export class Details {
  constructor(root, { onError }) {
    this.root = root;
    this.onError = onError;
    this.generation = 0;
  }

  async show(entry) {
    const generation = ++this.generation;
    clear(this.root).append(el('p', { className: 'hint' }, 'Reading…'));
    let answer;
    try {
      answer = await get('/api/details', { id: entry.id });
    } catch (e) {
      if (generation === this.generation) clear(this.root).append(el('p', { className: 'error' }, e.message));
      return;
    }
    if (generation !== this.generation) return;
    clear(this.root).append(el('h3', {}, visible(entry.name)));
    if (answer.views.length === 0) this.root.append(el('p', { className: 'hint' }, 'The plug-in has nothing to show for it.'));
    const picture = PICTURES.includes((entry.extension || '').toLowerCase());
    // The preview that fits: the text of a text, the picture of a picture, else the bytes.
    let text = false;
    for (const view of answer.views) {
      if (view.kind === 'text' && (picture || !looksLikeText(view.text))) continue;
      if (view.kind === 'text') text = true;
      this.root.append(this.view(view));
    }
    if (answer.bytesPreview) this.bytesTools(entry, generation, picture ? 'picture' : text ? null : 'hex');
  }

  view(view) {
    const box = el('section', { className: `view view-${view.kind}` }, el('h4', {}, label(view.caption)));
    if (view.kind === 'table') {
      const table = el('table', { className: 'properties' });
      if (view.header.length) table.append(el('thead', {}, el('tr', {}, view.header.map((h) => el('th', {}, h)))));
      table.append(el('tbody', {}, view.rows.map((row) => el('tr', {}, row.map((cell) => el('td', {}, cell))))));
      box.append(table);
    } else if (view.kind === 'text') {
      box.append(el('pre', { className: 'text-preview' }, view.text));
    } else {
      box.append(el('p', { className: 'hint' }, `${view.length} bytes of data (no text)`));
    }
    return box;
  }

  bytesTools(entry, generation, shown) {
    const out = el('div', { className: 'bytes-preview' });
    const hexButton = el('button', { type: 'button' }, 'Show bytes (hex)');
    const picButton = el('button', { type: 'button' }, 'Show as picture');
    hexButton.addEventListener('click', () => this.hex(entry, out, generation));
    picButton.addEventListener('click', () => this.picture(entry, out, generation));
    this.root.append(el('div', { className: 'buttons' }, hexButton, picButton), out);
    if (shown === 'picture') this.picture(entry, out, generation);
    else if (shown === 'hex') this.hex(entry, out, generation);
  }

  async hex(entry, out, generation) {
    clear(out).append(el('p', { className: 'hint' }, 'Recovering the file for its preview…'));
    try {
      const answer = await get('/api/preview/hex', { id: entry.id });
      if (generation !== this.generation) return;
      clear(out).append(el('p', { className: 'hint' }, `first ${answer.shown} of ${bytes(answer.length)}`),
        el('pre', { className: 'hex' }, hexDump(answer.hex)));
    } catch (e) {
      if (generation === this.generation) clear(out).append(el('p', { className: 'error' }, e.message));
    }
  }

  picture(entry, out, generation) {
    const img = el('img', { id: 'preview-image', alt: 'preview of the file' });
    img.addEventListener('error', async () => {
      if (generation !== this.generation) return;
      // The picture request failed: ask again to read why (the server's words, as in the gallery).
      let why = 'no picture';
      try { await get('/api/preview/image', { id: entry.id }); } catch (e) { why = e.message; }
      clear(out).append(el('p', { className: 'error' }, why));
    });
    clear(out).append(img);
    img.src = `/api/preview/image?id=${encodeURIComponent(entry.id)}`;
  }
}
