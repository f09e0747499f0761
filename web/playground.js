// The playground page: the script in the editor runs in the WebAssembly
// build of the driver (ncr640.js, from playground.cpp) on every change, and
// the screen, the result lines, the state and any error are shown from what
// that run returns.
import createNcr640 from './ncr640.js';

const $ = (id) => document.getElementById(id);
const kWidth = 640, kHeight = 400;
const kBankBytes = 0x4000, kRowBytes = 160;
const kDefaultPalette = '000000,00FFFF,FF00FF,FFFFFF';
const kDefaultName = 'script.calls';
const kPresets = [
  ['black, cyan, magenta, white (default)', kDefaultPalette],
  ['grey', '000000,555555,AAAAAA,FFFFFF'],
  ['paper', 'FFFFFF,0077BB,BB0077,000000'],
  ['green', '001100,117711,33BB33,AAFFAA'],
];
const kAllLines = 0x7fffffff;

// ---- The module -------------------------------------------------------------

const wasm = await createNcr640();

function withString(text, fn) {
  const size = wasm.lengthBytesUTF8(text) + 1;
  const ptr = wasm._malloc(size);
  wasm.stringToUTF8(text, ptr, size);
  try { return fn(ptr); } finally { wasm._free(ptr); }
}

const driver = {
  run(script, file, stopLine) {
    return withString(script, (s) => withString(file, (f) =>
      JSON.parse(wasm.UTF8ToString(wasm._pg_run(s, f, stopLine)))));
  },
  banks() { return wasm.HEAPU8.slice(wasm._pg_banks(), wasm._pg_banks() + 4 * kBankBytes); },
  operations() { return JSON.parse(wasm.UTF8ToString(wasm._pg_operations())); },
  help(name) { return withString(name, (n) => wasm.UTF8ToString(wasm._pg_help(n))); },
  examples() { return JSON.parse(wasm.UTF8ToString(wasm._pg_examples())); },
};

// ---- Page state ---------------------------------------------------------------

const editor = $('script');
const canvas = $('screen');
const context = canvas.getContext('2d');
let fileName = kDefaultName;
let stop = null;          // the line to stop after; null: the whole script
let calls = [];           // lines of the script's calls, from the last run that parsed
let run = null;           // what the last run returned
let pixels = new Uint8Array(kWidth * kHeight);
let palette = parsePalette(kDefaultPalette);
let shownError = null;   // the error the editor marks
let reveal = false;       // scroll the step's line into view at the next render
let playing = null;
let scheduled = false;

// ---- The palette, as --palette takes it ---------------------------------------

function parsePalette(text) {
  const colours = text.split(',');
  const ok = text.length === 27 && colours.length === 4 && colours.every((c) => /^[0-9A-Fa-f]{6}$/.test(c));
  if (!ok) throw new Error(`ncr640: bad palette '${text}': expected four RRGGBB colours separated by commas`);
  return colours.map((c) => [0, 2, 4].map((i) => parseInt(c.slice(i, i + 2), 16)));
}

function setPalette(text) {
  try {
    palette = parsePalette(text);
    $('palette-error').hidden = true;
    $('palette').value = text;
    const preset = kPresets.find(([, p]) => p.toUpperCase() === text.toUpperCase());
    $('palette-preset').value = preset ? preset[1] : '';
    drawScreen();
    updateAddress();
  } catch (e) {
    $('palette-error').textContent = e.message;
    $('palette-error').hidden = false;
  }
}

// ---- The address: the script (base64url of its UTF-8), its name, the palette ----

function toBase64Url(text) {
  const bytes = new TextEncoder().encode(text);
  let binary = '';
  for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

function fromBase64Url(text) {
  const binary = atob(text.replace(/-/g, '+').replace(/_/g, '/'));
  return new TextDecoder().decode(Uint8Array.from(binary, (c) => c.charCodeAt(0)));
}

function updateAddress() {
  const params = new URLSearchParams();
  params.set('script', toBase64Url(editor.value));
  if (fileName !== kDefaultName) params.set('name', fileName);
  if ($('palette').value.toUpperCase() !== kDefaultPalette) params.set('palette', $('palette').value);
  const hash = '#' + params.toString();
  if (location.hash !== hash) history.replaceState(null, '', hash);
}

// Loads what the address carries; false when it carries no script.
function loadAddress() {
  const params = new URLSearchParams(location.hash.slice(1));
  if (params.has('palette')) setPalette(params.get('palette'));
  if (!params.has('script')) return false;
  try {
    loadScript(fromBase64Url(params.get('script')), params.get('name') || kDefaultName);
  } catch {
    notice('the address does not carry a readable script');
    return false;
  }
  return true;
}

// ---- Running and drawing --------------------------------------------------------

function schedule() {
  document.body.dataset.pending = '1';
  if (scheduled) return;
  scheduled = true;
  setTimeout(render, 0);
}

function render() {
  scheduled = false;
  const result = driver.run(editor.value, fileName, stop === null ? kAllLines : stop);
  const parsed = Array.isArray(result.calls);
  $('screen-box').classList.toggle('stale', !parsed);
  $('stale').hidden = parsed;
  if (parsed) {
    run = result;
    calls = result.calls;
    if (stop !== null && (calls.length === 0 || stop >= calls[calls.length - 1])) stop = null;
    decodeBanks(driver.banks());
    drawScreen();
    showResults(result);
    showState(result);
  }
  showSteps();
  shownError = result.error || null;
  showDiagnostics(shownError);
  if (reveal && currentLine() > 0) scrollToLine(currentLine());
  reveal = false;
  markLines(shownError);
  updateAddress();
  document.body.dataset.pending = '0';
}

// Row y lies in bank y mod 4 at (y / 4) * 160; four pixels a byte, the
// leftmost in bits 7 and 6.
function decodeBanks(banks) {
  for (let y = 0; y < kHeight; ++y) {
    const row = (y & 3) * kBankBytes + (y >> 2) * kRowBytes;
    for (let x = 0; x < kWidth; ++x) pixels[y * kWidth + x] = (banks[row + (x >> 2)] >> (6 - 2 * (x & 3))) & 3;
  }
}

function drawScreen() {
  const image = context.createImageData(kWidth, kHeight);
  const rgba = new Uint32Array(image.data.buffer);
  const bytes = new Uint8Array(4);
  const colours = palette.map(([r, g, b]) => {
    bytes.set([r, g, b, 255]);
    return new Uint32Array(bytes.buffer)[0];
  });
  for (let i = 0; i < pixels.length; ++i) rgba[i] = colours[pixels[i]];
  context.putImageData(image, 0, 0);
}

// Whole device pixels per card pixel, as many as fit beside the editor, and
// the canvas moved onto the device pixel grid: at a fraction of a pixel the
// browser would resample it.
function fitScreen() {
  const dpr = window.devicePixelRatio || 1;
  const room = Math.max(kWidth / dpr, window.innerWidth - 420 - 64);
  const k = Math.max(1, Math.min(4, Math.floor((room * dpr) / kWidth)));
  canvas.style.width = `${(kWidth * k) / dpr}px`;
  canvas.style.height = `${(kHeight * k) / dpr}px`;
  alignScreen();
}

function alignScreen() {
  const dpr = window.devicePixelRatio || 1;
  const box = $('screen-box').getBoundingClientRect();
  const fraction = (v) => (Math.ceil(v * dpr - 1e-6) - v * dpr) / dpr;
  const left = fraction(box.left + window.scrollX), top = fraction(box.top + window.scrollY);
  canvas.style.marginLeft = `${left}px`;
  canvas.style.marginTop = `${top}px`;
}

function showResults(result) {
  const list = $('results');
  list.replaceChildren();
  for (const r of result.results) {
    const li = document.createElement('li');
    li.textContent = r.text;
    li.dataset.line = r.line;
    li.title = `line ${r.line}`;
    list.append(li);
  }
  if (result.results.length === 0) {
    const li = document.createElement('li');
    li.className = 'empty';
    li.textContent = 'no call so far prints a result line';
    list.append(li);
  }
}

function showState(result) {
  $('state').textContent = result.trace;
}

function showDiagnostics(error) {
  const box = $('diagnostics');
  box.replaceChildren();
  if (!error) return;
  const div = document.createElement('div');
  div.className = 'diag error';
  div.dataset.line = error.line;
  div.dataset.kind = error.kind;
  div.textContent = error.message;
  box.append(div);
  const note = document.createElement('div');
  note.className = 'diag';
  note.textContent = {
    parse: 'Nothing runs until every line parses; the screen is the last that did.',
    call: 'The run stops at this call (ncr640 run exits with status 1 and writes no picture); the screen is where it stopped.',
  }[error.kind] || 'The playground failed; the screen is the last it drew.';
  box.append(note);
}

// ---- The editor's lines: numbers, calls, the current step, errors ----------------

function lineCount() {
  let n = 1;
  for (let i = editor.value.indexOf('\n'); i >= 0; i = editor.value.indexOf('\n', i + 1)) ++n;
  return n;
}

function markLines(error) {
  const gutter = $('gutter');
  const n = lineCount();
  while (gutter.children.length < n) {
    const div = document.createElement('div');
    div.textContent = gutter.children.length + 1;
    div.dataset.line = gutter.children.length + 1;
    gutter.append(div);
  }
  while (gutter.children.length > n) gutter.lastChild.remove();
  const callLines = new Set(calls);
  const current = currentLine();
  for (const div of gutter.children) {
    const line = Number(div.dataset.line);
    div.className = [callLines.has(line) ? 'call' : '', line === current ? 'current' : '',
                     error && error.line === line ? 'error' : ''].join(' ').trim();
  }
  const marks = $('marks');
  marks.replaceChildren();
  const lineHeight = parseFloat(getComputedStyle(editor).lineHeight);
  const top = (line) => `${4 + (line - 1) * lineHeight - editor.scrollTop}px`;
  if (current > 0) {
    const div = document.createElement('div');
    div.className = 'current';
    div.style.top = top(current);
    marks.append(div);
  }
  if (error) {
    const div = document.createElement('div');
    div.className = 'error';
    div.style.top = top(error.line);
    const message = document.createElement('span');
    message.className = 'message';
    message.textContent = error.message.replace(/^.*?:\d+: /, '');
    div.append(message);
    marks.append(div);
  }
}

// The line of the last call made when stepping; 0 when the whole script ran.
function currentLine() {
  if (stop === null) return 0;
  const index = stepIndex();
  return index === 0 ? 0 : calls[index - 1];
}

function syncScroll() {
  $('gutter').scrollTop = editor.scrollTop;
  markLines(shownError);
}

function goToLine(line) {
  const text = editor.value;
  let start = 0;
  for (let l = 1; l < line && start >= 0; ++l) start = text.indexOf('\n', start) + 1 || -1;
  if (start < 0) return;
  const end = text.indexOf('\n', start);
  editor.focus();
  editor.setSelectionRange(start, end < 0 ? text.length : end);
  scrollToLine(line);
}

function scrollToLine(line) {
  const lineHeight = parseFloat(getComputedStyle(editor).lineHeight);
  const y = (line - 1) * lineHeight;
  if (y < editor.scrollTop || y > editor.scrollTop + editor.clientHeight - 2 * lineHeight)
    editor.scrollTop = Math.max(0, y - editor.clientHeight / 3);
  $('gutter').scrollTop = editor.scrollTop;
}

// ---- Stepping -------------------------------------------------------------------

// How many calls have been made at the current stop.
function stepIndex() {
  if (stop === null) return calls.length;
  let i = 0;
  while (i < calls.length && calls[i] <= stop) ++i;
  return i;
}

function setStep(index) {
  index = Math.max(0, Math.min(calls.length, index));
  stop = index >= calls.length ? null : index === 0 ? 0 : calls[index - 1];
  reveal = true;
  schedule();
}

function showSteps() {
  const index = stepIndex();
  const slider = $('step');
  slider.max = calls.length;
  slider.value = index;
  const line = currentLine();
  $('step-label').textContent = stop === null
    ? `all ${calls.length} calls`
    : `${index} of ${calls.length} calls${line ? `, line ${line}` : ''}`;
  $('step-play').textContent = playing ? 'Pause' : 'Play';
}

function togglePlay() {
  if (playing) {
    clearInterval(playing);
    playing = null;
    showSteps();
    return;
  }
  if (stop === null) setStep(0);
  playing = setInterval(() => {
    const index = stepIndex() + 1;
    setStep(index);
    if (index >= calls.length) togglePlay();
  }, 250);
  showSteps();
}

// ---- The pixel inspector --------------------------------------------------------

function inspect(event) {
  const rect = canvas.getBoundingClientRect();
  const x = Math.floor(((event.clientX - rect.left) / rect.width) * kWidth);
  const y = Math.floor(((event.clientY - rect.top) / rect.height) * kHeight);
  if (x < 0 || y < 0 || x >= kWidth || y >= kHeight || !run) return;
  const value = pixels[y * kWidth + x];
  const hex = palette[value].map((c) => c.toString(16).padStart(2, '0')).join('').toUpperCase();
  // The host units that land on this pixel: X = originX + (x - clipX1) div zoom.
  const s = run.state;
  const z = s.zoom || 1;
  const hx = s.clipX1 + (x - s.originX) * z, hy = s.clipY1 + (y - s.originY) * z;
  const span = (v) => (z === 1 ? `${v}` : `${v}..${v + z - 1}`);
  const inside = hx + z - 1 >= s.clipX1 && hx <= s.clipX2 && hy + z - 1 >= s.clipY1 && hy <= s.clipY2;
  $('inspector').textContent =
    `device x=${x} y=${y}  value=${value} (#${hex})  host x=${span(hx)} y=${span(hy)}` +
    ` at origin (${s.originX},${s.originY}) zoom ${s.zoom}${inside ? '' : '  (outside the clip window)'}`;
}

// ---- The operation reference ------------------------------------------------------

let shownOperation = null;
const examples = driver.examples();
const manualExample = (name) => examples.find((e) => e.name === name);

function buildReference() {
  const list = $('ref-list');
  for (const section of driver.operations()) {
    const h = document.createElement('h3');
    h.textContent = section.title;
    list.append(h);
    for (const op of section.operations) {
      const b = document.createElement('button');
      b.type = 'button';
      b.textContent = op.name;
      b.title = op.usage;
      b.dataset.op = op.name;
      b.addEventListener('click', () => showHelp(op.name));
      list.append(b);
    }
  }
  $('ref-filter').addEventListener('input', () => {
    const f = $('ref-filter').value.toLowerCase();
    for (const b of list.querySelectorAll('button')) b.hidden = !b.dataset.op.toLowerCase().includes(f);
  });
}

function showHelp(name) {
  const page = driver.help(name);
  if (!page) return;
  shownOperation = name;
  $('ref-page').textContent = page;
  for (const b of $('ref-list').querySelectorAll('button')) b.classList.toggle('selected', b.dataset.op === name);
  $('ref-load').hidden = !manualExample(name);
  $('ref-load').textContent = `Load the example of ${name}`;
}

// The operation named on the caret's line, if any.
function followCaret() {
  const text = editor.value;
  const start = text.lastIndexOf('\n', editor.selectionStart - 1) + 1;
  const name = text.slice(start).match(/^[ \t]*([A-Za-z]+)/);
  if (name && name[1] !== shownOperation) showHelp(name[1]);
}

// ---- Loading scripts ----------------------------------------------------------------

function loadScript(text, name) {
  editor.value = text;
  fileName = name;
  $('file-name').textContent = name;
  stop = null;
  editor.scrollTop = 0;
  schedule();
}

function buildExamplesMenu() {
  const menu = $('examples');
  const groups = [['examples/', (e) => e.path.startsWith('examples/')],
                  ['the manual (docs/manual/examples/)', (e) => !e.path.startsWith('examples/')]];
  for (const [label, test] of groups) {
    const group = document.createElement('optgroup');
    group.label = label;
    for (const e of examples.filter(test)) {
      const o = document.createElement('option');
      o.value = e.path;
      o.textContent = e.path.replace(/^docs\/manual\/examples\//, '');
      group.append(o);
    }
    menu.append(group);
  }
  menu.addEventListener('change', () => {
    const e = examples.find((x) => x.path === menu.value);
    if (e) loadScript(e.script, e.path);
    else if (menu.value === 'new') loadScript('', kDefaultName);
    menu.value = '';
  });
}

function notice(text) {
  $('notice').textContent = text;
  setTimeout(() => { if ($('notice').textContent === text) $('notice').textContent = ''; }, 3000);
}

// ---- Wiring -------------------------------------------------------------------------

for (const [label, value] of kPresets) {
  const o = document.createElement('option');
  o.value = value;
  o.textContent = label;
  $('palette-preset').append(o);
}
const custom = document.createElement('option');
custom.value = '';
custom.textContent = 'custom';
$('palette-preset').append(custom);
$('palette-preset').addEventListener('change', () => { if ($('palette-preset').value) setPalette($('palette-preset').value); });
$('palette').addEventListener('input', () => setPalette($('palette').value.trim()));
$('palette').value = kDefaultPalette;

editor.addEventListener('input', schedule);
editor.addEventListener('scroll', syncScroll);
editor.addEventListener('keyup', followCaret);
editor.addEventListener('click', followCaret);
editor.addEventListener('keydown', (e) => {
  if (e.key === 'Tab' && !e.ctrlKey && !e.altKey && !e.metaKey) {
    e.preventDefault();
    document.execCommand('insertText', false, '\t');
  }
});
$('gutter').addEventListener('click', (e) => {
  const line = Number(e.target.dataset.line);
  if (!line) return;
  stop = calls.length && line >= calls[calls.length - 1] ? null : line;
  schedule();
});
$('diagnostics').addEventListener('click', (e) => { if (e.target.dataset.line) goToLine(Number(e.target.dataset.line)); });
$('results').addEventListener('click', (e) => { if (e.target.dataset.line) goToLine(Number(e.target.dataset.line)); });
$('step').addEventListener('input', () => setStep(Number($('step').value)));
$('step-first').addEventListener('click', () => setStep(0));
$('step-back').addEventListener('click', () => setStep(stepIndex() - 1));
$('step-next').addEventListener('click', () => setStep(stepIndex() + 1));
$('step-last').addEventListener('click', () => setStep(calls.length));
$('step-play').addEventListener('click', togglePlay);
canvas.addEventListener('mousemove', inspect);
$('ref-load').addEventListener('click', () => {
  const e = manualExample(shownOperation);
  if (e) loadScript(e.script, e.path);
});
$('download').addEventListener('click', () => {
  canvas.toBlob((blob) => {
    const a = document.createElement('a');
    a.href = URL.createObjectURL(blob);
    a.download = fileName.replace(/^.*\//, '').replace(/\.calls$/, '') + '.png';
    a.click();
    setTimeout(() => URL.revokeObjectURL(a.href), 10000);
  }, 'image/png');
});
$('share').addEventListener('click', async () => {
  updateAddress();
  try {
    await navigator.clipboard.writeText(location.href);
    notice('link copied');
  } catch {
    notice('copy the address from the address bar');
  }
});
window.addEventListener('hashchange', loadAddress);
window.addEventListener('resize', fitScreen);
new ResizeObserver(alignScreen).observe(document.body);

buildReference();
buildExamplesMenu();
fitScreen();
if (!loadAddress()) {
  const demo = examples.find((e) => e.path === 'examples/demo.calls');
  loadScript(demo ? demo.script : '', demo ? demo.path : kDefaultName);
}
