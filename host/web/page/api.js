// The server's JSON API (host/web/API.md). Changes are JSON POSTs; the cookie that
// carries the token goes with every request of this page.
export class ApiError extends Error {
  constructor(status, words) { super(words); this.status = status; }
}

async function answer(response) {
  const type = response.headers.get('Content-Type') || '';
  const body = type.startsWith('application/json') ? await response.json() : { error: await response.text() };
  if (!response.ok) throw new ApiError(response.status, body.error || response.statusText);
  return body;
}

// No answer at all: the server has ended (or the network refused the request).
export const SERVER_GONE = 'the server has ended: start salvor serve again and open the address it prints';
export const serverGone = new EventTarget();

async function send(path, options) {
  let response;
  try {
    response = await fetch(path, { credentials: 'same-origin', ...options });
  } catch (e) {
    serverGone.dispatchEvent(new Event('gone'));
    throw new ApiError(0, SERVER_GONE);
  }
  return answer(response);
}

export async function get(path, params = {}) {
  const query = new URLSearchParams(params).toString();
  return send(query ? `${path}?${query}` : path, {});
}

export async function post(path, body = {}) {
  return send(path, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body) });
}
