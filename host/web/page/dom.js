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
