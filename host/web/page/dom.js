// Elements built from data: every text from the source goes in as a text node, never as
// markup (no innerHTML anywhere in the page).
export function el(tag, props = {}, ...children) {
  const node = document.createElement(tag);
  for (const [key, value] of Object.entries(props)) {
    if (value === undefined || value === null || value === false) continue;
    if (key === 'className') node.className = value;
    else if (key.startsWith('on')) node.addEventListener(key.slice(2), value);
    else if (key === 'dataset') Object.assign(node.dataset, value);
    else node.setAttribute(key, value === true ? '' : String(value));
  }
  append(node, ...children);
  return node;
}

export function append(node, ...children) {
  for (const child of children.flat()) {
    if (child === undefined || child === null || child === false) continue;
    node.append(child instanceof Node ? child : document.createTextNode(String(child)));
  }
  return node;
}

export function clear(node) {
  while (node.firstChild) node.removeChild(node.firstChild);
  return node;
}

// A name from the source as the page shows it: a control character (a newline included,
// which would show as a space) and a character that turns or hides text (bidirectional
// overrides, zero-width marks) as its code, so that "evil\u202Egnp.exe" cannot pass for
// "evilexe.png". Codes, not the control pictures: not every font has those.
const HIDDEN = /[\u0000-\u001f\u007f-\u009f\u00ad\u061c\u115f\u1160\u180e\u200b-\u200f\u2028-\u202e\u2060-\u206f\u3164\ufeff\ufff9-\ufffb]/g;
export function visible(text) {
  return String(text ?? '').replace(HIDDEN, (c) => `⟨U+${c.charCodeAt(0).toString(16).toUpperCase().padStart(4, '0')}⟩`);
}

// A button label without its keyboard accelerator ("&Yes" is "Yes").
export function label(text) {
  return String(text).replace(/&(.)/g, '$1');
}

export function bytes(n) {
  if (n === null || n === undefined) return '?';
  const units = ['bytes', 'KiB', 'MiB', 'GiB', 'TiB'];
  let value = n, unit = 0;
  while (value >= 1024 && unit < units.length - 1) { value /= 1024; unit++; }
  return unit === 0 ? `${n} bytes` : `${value.toFixed(1)} ${units[unit]}`;
}

export function duration(seconds) {
  if (seconds === null || seconds === undefined || !isFinite(seconds)) return '?';
  const s = Math.round(seconds);
  return s < 60 ? `${s} s` : `${Math.floor(s / 60)} min ${s % 60} s`;
}

// The plug-in's icon pictures, by the icon groups it holds.
export function iconFor(entry) {
  const deleted = entry.deleted === true;
  if (entry.kind === 'volume') return deleted ? 105 : 104;
  if (entry.kind === 'folder') return deleted ? 108 : 106;
  const ext = (entry.extension || '').toLowerCase();
  const kinds = [
    [['.png', '.jpg', '.jpeg', '.gif', '.bmp', '.tif', '.tiff'], 116, 130],
    [['.txt', '.log', '.csv', '.md', '.ini'], 122, 135],
    [['.doc', '.docx', '.odt', '.rtf'], 112, 127],
    [['.xls', '.xlsx', '.ods'], 113, 128],
    [['.zip', '.7z', '.rar', '.gz', '.tar'], 120, 133],
    [['.exe', '.dll', '.so', '.bin'], 121, 134],
    [['.pdf'], 124, 137],
  ];
  for (const [exts, normal, gone] of kinds) if (exts.includes(ext)) return deleted ? gone : normal;
  return deleted ? 111 : 110;
}

export function icon(entry) {
  return el('img', { className: 'icon', src: `/icon_${iconFor(entry)}.ico`, alt: '' });
}
