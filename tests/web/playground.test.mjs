// The playground in a real browser: Chromium, driven by playwright-core,
// against the page served from the built site, each check held against what
// the ncr640 program does with the same script.
//
//   node playground.test.mjs CASE --site DIR --tool NCR640 --source DIR --work DIR --chromium PATH
//
// run_web.py starts it (and skips it where something is missing).
import { spawnSync } from 'node:child_process';
import { once } from 'node:events';
import fs from 'node:fs';
import http from 'node:http';
import { createRequire } from 'node:module';
import path from 'node:path';

const kWidth = 640, kHeight = 400;

function options() {
  const [, , name, ...rest] = process.argv;
  const o = { name };
  for (let i = 0; i < rest.length; i += 2) o[rest[i].replace(/^--/, '')] = rest[i + 1];
  for (const k of ['site', 'tool', 'source', 'work', 'chromium'])
    if (!o[k]) throw new Error(`--${k} is missing`);
  return o;
}
const opt = options();
fs.mkdirSync(opt.work, { recursive: true });
const { chromium } = createRequire(path.join(opt.source, 'web', 'package.json'))('playwright-core');

// ---- The command line --------------------------------------------------------

function tool(args, input) {
  const r = spawnSync(opt.tool, args, { cwd: opt.work, input, encoding: 'utf8' });
  if (r.error) throw r.error;
  return r;
}

// The tool's screen for a script, as pixel values: row y in bank y % 4 at
// (y / 4) * 160, four pixels a byte, the leftmost in bits 7-6.
function toolScreen(scriptPath, extra = []) {
  const banks = path.join(opt.work, 'screen.banks');
  fs.rmSync(banks, { force: true });
  const r = tool(['run', scriptPath, '--banks', banks, ...extra]);
  if (r.status !== 0) throw new Error(`ncr640 run ${scriptPath} exited ${r.status}: ${r.stderr}`);
  const bytes = fs.readFileSync(banks);
  const pixels = new Uint8Array(kWidth * kHeight);
  for (let y = 0; y < kHeight; ++y)
    for (let x = 0; x < kWidth; ++x)
      pixels[y * kWidth + x] = (bytes[(y % 4) * 0x4000 + Math.floor(y / 4) * 160 + (x >> 2)] >> (6 - 2 * (x % 4))) & 3;
  return { pixels, out: r.stdout };
}

// A script written to the work folder under `name`, as the page names it.
function scriptFile(name, text) {
  const file = path.join(opt.work, name);
  fs.mkdirSync(path.dirname(file), { recursive: true });
  fs.writeFileSync(file, text);
  return name;
}

// The lines that hold a call: anything but blank and comment lines.
const callLines = (text) => text.split('\n').map((l, i) => (/^[ \t]*(#|\r?$)/.test(l) ? 0 : i + 1)).filter(Boolean);
const firstLines = (text, n) => text.split('\n').slice(0, n).join('\n') + (n > 0 ? '\n' : '');
const hasStopAt = () => tool(['run', '--help']).stdout.includes('--stop-at');

// ---- The page ---------------------------------------------------------------------

const kTypes = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm' };

async function serve() {
  const server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, 'http://x').pathname).replace(/^\/$/, '/index.html');
    const file = path.join(opt.site, path.normalize(name));
    if (!file.startsWith(path.resolve(opt.site)) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, { 'Content-Type': kTypes[path.extname(file)] || 'application/octet-stream' });
    fs.createReadStream(file).pipe(res);
  });
  server.listen(0, '127.0.0.1');
  await once(server, 'listening');
  return server;
}

// Everything the page reports as broken fails the test.
function watch(page, problems) {
  page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
  page.on('console', (m) => { if (m.type() === 'error') problems.push(`console: ${m.text()}`); });
}

async function settled(page) {
  await page.waitForFunction(() => document.body.dataset.pending === '0');
}

async function open(context, url, problems) {
  const page = await context.newPage();
  watch(page, problems);
  await page.goto(url);
  await settled(page);
  return page;
}

async function setScript(page, text) {
  await page.fill('#script', text);
  await settled(page);
}

// The canvas as pixel values through the page's palette; 255 where a pixel
// is none of its colours.
async function pageScreen(page) {
  const b64 = await page.evaluate(() => {
    const c = document.getElementById('screen');
    const data = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    const palette = document.getElementById('palette').value.split(',').map((h) => parseInt(h, 16));
    const out = new Uint8Array(c.width * c.height);
    for (let i = 0; i < out.length; ++i) {
      const rgb = (data[4 * i] << 16) | (data[4 * i + 1] << 8) | data[4 * i + 2];
      const v = palette.indexOf(rgb);
      out[i] = data[4 * i + 3] === 255 && v >= 0 ? v : 255;
    }
    let s = '';
    for (let i = 0; i < out.length; i += 0x8000) s += String.fromCharCode(...out.subarray(i, i + 0x8000));
    return btoa(s);
  });
  return new Uint8Array(Buffer.from(b64, 'base64'));
}

const text = (page, selector) => page.locator(selector).innerText();
// The name the page gives the script in its messages.
const fileName = (page) => text(page, '#file-name');
const value = (page, selector) => page.locator(selector).inputValue();

// ---- Checks ---------------------------------------------------------------------------

const failures = [];
function check(ok, what) {
  if (!ok) failures.push(what);
  return ok;
}

function sameScreen(got, want, what) {
  let differ = 0, first = -1;
  for (let i = 0; i < want.length; ++i)
    if (got[i] !== want[i]) {
      if (first < 0) first = i;
      ++differ;
    }
  return check(differ === 0, `${what}: ${differ} pixels differ from the tool's, the first at ` +
    `(${first % kWidth}, ${Math.floor(first / kWidth)}): page ${got[first]}, tool ${want[first]}`);
}

async function resultLines(page) {
  return page.$$eval('#results li:not(.empty)', (items) => items.map((li) => li.textContent + '\n').join(''));
}

// ---- The cases ------------------------------------------------------------------------

const cases = {
  // The demo and every example of the manual, loaded as a user loads them
  // (the menu, or an operation's page in the reference), draw what the tool
  // draws and print what it prints.
  async screens(page) {
    const manual = fs.readdirSync(path.join(opt.source, 'docs/manual/examples')).filter((f) => f.endsWith('.calls')).sort();
    const scripts = ['examples/demo.calls', ...manual.map((f) => `docs/manual/examples/${f}`)];
    for (const rel of scripts) {
      const name = path.basename(rel, '.calls');
      const viaReference = rel.startsWith('docs/') && (await page.locator(`#ref-list button[data-op="${name}"]`).count()) > 0;
      if (viaReference) {
        await page.click(`#ref-list button[data-op="${name}"]`);
        await page.click('#ref-load');
      } else {
        await page.selectOption('#examples', rel);
      }
      await settled(page);
      const source = fs.readFileSync(path.join(opt.source, rel), 'utf8');
      check((await value(page, '#script')) === source, `${rel}: the editor holds another text than the file`);
      const want = toolScreen(path.join(opt.source, rel));
      sameScreen(await pageScreen(page), want.pixels, rel);
      check((await resultLines(page)) === want.out, `${rel}: result lines differ:\n${await resultLines(page)}--- tool:\n${want.out}`);
    }
    return `${scripts.length} scripts`;
  },

  // A line that does not parse is marked at its line with the tool's
  // message; nothing is redrawn until it is fixed.
  async errors(page) {
    await page.selectOption('#examples', 'new');
    await settled(page);
    check((await fileName(page)) === 'script.calls', `a new script is called ${await fileName(page)}`);
    const good = 'Open 1\nSetClipWindow 0 0 639 399\nSetColor 6\nFillRect 10 10 50 50\n';
    const bad = [
      [3, 'Line 0 0 10'],
      [3, 'TextAt 20 7 8 16'],
      [3, 'SetColor 70000'],
      [3, 'NoSuchOperation 1 2'],
      [3, 'StrokeStringAt 10 10 1 "unterminated'],
    ];
    let n = 0;
    for (const [line, badLine] of bad) {
      const lines = good.trimEnd().split('\n');
      lines.splice(line - 1, 0, badLine);
      const script = lines.join('\n') + '\n';
      await setScript(page, script);
      const want = tool(['run', scriptFile(await fileName(page), script)]);
      check(want.status === 2, `${badLine}: the tool exits ${want.status}`);
      const diag = page.locator('#diagnostics .diag.error');
      check((await diag.count()) === 1, `${badLine}: no error shown`);
      check((await diag.innerText()) + '\n' === want.stderr, `${badLine}: the page says "${await diag.innerText()}", the tool "${want.stderr.trim()}"`);
      check((await diag.getAttribute('data-line')) === String(line), `${badLine}: error at line ${await diag.getAttribute('data-line')}`);
      const marked = await page.$$eval('#gutter div.error', (d) => d.map((x) => x.dataset.line));
      check(marked.join() === String(line), `${badLine}: the gutter marks lines ${marked.join()}`);
      check(await page.locator('#screen-box.stale').count() === 1, `${badLine}: the screen is not marked stale`);
      ++n;
    }
    // Fixed, it draws again and the marks go.
    await setScript(page, good);
    check((await page.locator('#diagnostics .diag').count()) === 0, 'the error stays after the fix');
    check((await page.locator('#gutter div.error').count()) === 0, 'the gutter mark stays after the fix');
    check((await page.locator('#screen-box.stale').count()) === 0, 'the screen stays stale after the fix');
    sameScreen(await pageScreen(page), toolScreen(scriptFile(await fileName(page), good)).pixels, 'the fixed script');
    return `${n} bad lines`;
  },

  // Typing into the editor redraws the screen after each change.
  async editing(page) {
    await setScript(page, 'Open 1\nSetClipWindow 0 0 639 399\nSetColor 4\n');
    const editor = page.locator('#script');
    await editor.click();
    await page.keyboard.press('Control+End');
    const steps = [
      ['type', 'Ellipse 200 150 60 40 1\n'],
      ['type', 'SetColor 1\nFillRect 180 130 300 220\n'],
      ['type', 'TextAt 20 "typed" 8 16\n'],
      ['erase', 9],  // back into the text's literal, which is then unterminated
      ['type', 'o" 8 16\n'],
    ];
    let previous = null;
    for (const [how, what] of steps) {
      if (how === 'type') await page.keyboard.type(what);
      else for (let i = 0; i < what; ++i) await page.keyboard.press('Backspace');
      await settled(page);
      const script = await value(page, '#script');
      const got = await pageScreen(page);
      const want = tool(['run', scriptFile(await fileName(page), script)]);
      if (want.status === 0) {
        sameScreen(got, toolScreen(await fileName(page)).pixels, `after ${how} ${JSON.stringify(what)}`);
        check(!previous || Buffer.compare(Buffer.from(previous), Buffer.from(got)) !== 0, `after ${how} ${JSON.stringify(what)}: the screen did not change`);
        previous = got;
      } else {
        check((await text(page, '#diagnostics .diag.error')) + '\n' === want.stderr, `after ${how}: the page does not show the tool's error`);
      }
    }
    return `${steps.length} edits`;
  },

  // Stepping to a line shows the screen the tool writes for the script cut
  // after that line, and the state there.
  async stepping(page) {
    const rel = 'examples/demo.calls';
    await page.selectOption('#examples', rel);
    await settled(page);
    const source = fs.readFileSync(path.join(opt.source, rel), 'utf8');
    const lines = callLines(source);
    const stopAt = hasStopAt();
    // Line 0 is the screen before the first call: an empty script's.
    const expectAt = (line) => stopAt && line > 0
      ? toolScreen(path.join(opt.source, rel), ['--stop-at', String(line)]).pixels
      : toolScreen(scriptFile('cut.calls', firstLines(source, line))).pixels;
    const shownLine = async () => Number((await text(page, '#step-label')).match(/line (\d+)/)?.[1] ?? 0);

    const visits = [];
    // The gutter: a call's line, a comment line (the calls before it), the
    // last call but one.
    const comment = source.split('\n').findIndex((l, i) => i > 20 && l.startsWith('#')) + 1;
    for (const line of [lines[3], comment, lines[lines.length - 2]]) {
      await page.click(`#gutter div[data-line="${line}"]`);
      await settled(page);
      visits.push([`line ${line} clicked`, line]);
      sameScreen(await pageScreen(page), expectAt(line), `stopped at line ${line}`);
    }
    // The slider, dragged by keyboard and set outright.
    await page.locator('#step').fill('20');
    await settled(page);
    check((await shownLine()) === lines[19], `the slider at 20 shows line ${await shownLine()}`);
    sameScreen(await pageScreen(page), expectAt(lines[19]), 'the slider at 20 calls');
    await page.focus('#step');
    for (let i = 0; i < 5; ++i) await page.keyboard.press('ArrowRight');
    await settled(page);
    check((await shownLine()) === lines[24], `five steps on the slider show line ${await shownLine()}`);
    sameScreen(await pageScreen(page), expectAt(lines[24]), 'the slider at 25 calls');
    // The buttons.
    await page.click('#step-back');
    await settled(page);
    check((await shownLine()) === lines[23], `back shows line ${await shownLine()}`);
    sameScreen(await pageScreen(page), expectAt(lines[23]), 'one call back');
    await page.click('#step-first');
    await settled(page);
    sameScreen(await pageScreen(page), expectAt(0), 'before the first call');
    check((await text(page, '#state')).startsWith('after LinkEntry:'), `before the first call the state reads ${await text(page, '#state')}`);
    // Play runs on by itself; pause holds it.
    await page.click('#step-play');
    await page.waitForFunction(() => /^[3-9] of/.test(document.getElementById('step-label').textContent));
    await page.click('#step-play');
    await settled(page);
    const held = await shownLine();
    check(held > 0, 'play did not move');
    sameScreen(await pageScreen(page), expectAt(held), `paused at line ${held}`);
    // The state line tells where the pen, the window, the colour and the mode are.
    const state = async (line) => {
      await page.click(`#gutter div[data-line="${line}"]`);
      await settled(page);
      return text(page, '#state');
    };
    const setColor4 = source.split('\n').findIndex((l) => l.startsWith('SetColor 4')) + 1;
    let s = await state(setColor4);
    check(s.startsWith(`${rel}:${setColor4}: SetColor `) && s.includes(' color=4 ') && s.includes(' clip=(0,0)-(639,399) '),
      `after SetColor 4 the state reads ${s}`);
    const line = source.split('\n').findIndex((l) => l.startsWith('Line ')) + 1;
    const [, , , x2, y2] = source.split('\n')[line - 1].split(/\s+/);
    s = await state(line);
    check(s.includes(` pen=(${x2},${y2}) `) && s.endsWith(' mode=OR'), `after line ${line} the state reads ${s}`);
    const zoom = source.split('\n').findIndex((l) => l.startsWith('SetZoom ')) + 1;
    s = await state(zoom);
    check(s.includes(` zoom=${source.split('\n')[zoom - 1].split(/\s+/)[1]} `), `after SetZoom the state reads ${s}`);
    const xor = source.split('\n').findIndex((l) => l.startsWith('SetXorMode')) + 1;
    if (xor > 0) check((await state(xor)).endsWith(' mode=XOR'), 'after SetXorMode the mode is not XOR');
    // The end again: the whole script.
    await page.click('#step-last');
    await settled(page);
    sameScreen(await pageScreen(page), toolScreen(path.join(opt.source, rel)).pixels, 'the end');
    return `${stopAt ? '--stop-at' : 'cut scripts'}`;
  },

  // The address carries the script (any text), its name and the palette:
  // opened anew it shows the same.
  async address(page, context, url, problems) {
    const script = 'Open 1\nSetClipWindow 0 0 639 399\n# a comment with # & = ? / + and ünïcödé\n' +
      'SetColor 4\nTextAt 20 "&=?#+/%\\x7F" 8 16\nEllipse 100 100 30 20 1\t# tab before\nGetZoom\n';
    await setScript(page, script);
    await page.fill('#palette', '102030,405060,708090,A0B0C0');
    await settled(page);
    const link = page.url();
    const before = await pageScreen(page);
    const again = await open(context, link, problems);
    check((await value(again, '#script')) === script, 'the script did not come back from the address');
    check((await value(again, '#palette')) === '102030,405060,708090,A0B0C0', 'the palette did not come back');
    sameScreen(await pageScreen(again), before, 'the page opened from the address');
    sameScreen(before, toolScreen(scriptFile('script.calls', script)).pixels, 'the script with the odd characters');
    // An example keeps its name.
    await again.selectOption('#examples', 'examples/fonts.calls');
    await settled(again);
    const third = await open(context, again.url(), problems);
    check((await text(third, '#state')).startsWith('examples/fonts.calls:'), 'the name did not come back');
    check((await value(third, '#script')) === fs.readFileSync(path.join(opt.source, 'examples/fonts.calls'), 'utf8'),
      'examples/fonts.calls did not come back');
    return `${link.length} characters of address`;
  },

  // The palette as --palette takes it, the PNG download, the pixel inspector
  // and the operation pages as `ncr640 help` prints them.
  async tools(page) {
    await page.selectOption('#examples', 'examples/demo.calls');
    await settled(page);
    const demo = toolScreen(path.join(opt.source, 'examples/demo.calls'));
    for (const p of ['102030,405060,708090,A0B0C0', 'FFFFFF,0077BB,BB0077,000000']) {
      await page.fill('#palette', p);
      sameScreen(await pageScreen(page), demo.pixels, `the demo through palette ${p}`);
    }
    const badPalette = '12345,405060,708090,A0B0C0';
    await page.fill('#palette', badPalette);
    const want = tool(['run', path.join(opt.source, 'examples/demo.calls'), '--palette', badPalette]);
    check((await text(page, '#palette-error')) + '\n' === want.stderr, `bad palette: "${await text(page, '#palette-error')}", the tool: "${want.stderr.trim()}"`);
    await page.selectOption('#palette-preset', { index: 0 });

    // The download is a PNG of exactly the screen.
    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#download')]);
    check(download.suggestedFilename() === 'demo.png', `the download is called ${download.suggestedFilename()}`);
    const png = fs.readFileSync(await download.path());
    check(png.subarray(0, 8).equals(Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a])), 'the download is no PNG');
    const same = await page.evaluate(async (b64) => {
      const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
      const image = await createImageBitmap(new Blob([bytes], { type: 'image/png' }));
      const c = new OffscreenCanvas(image.width, image.height);
      c.getContext('2d').drawImage(image, 0, 0);
      const got = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
      const screen = document.getElementById('screen');
      const want = screen.getContext('2d').getImageData(0, 0, screen.width, screen.height).data;
      return image.width === 640 && image.height === 400 && got.every((v, i) => v === want[i]);
    }, png.toString('base64'));
    check(same, 'the PNG differs from the screen');

    // The inspector at a moved origin and zoom 2: device pixel (x, y) shows
    // host units from the window's corner, two a pixel.
    const script = 'Open 4\nSetClipWindow 100 50 1379 849\nSetOrigin 10 20\nSetZoom 2\nSetColor 4\nFillRect 100 50 139 89\n';
    await setScript(page, script);
    const pixels = toolScreen(scriptFile('script.calls', script)).pixels;
    const box = await page.locator('#screen').boundingBox();
    for (const [x, y, host] of [[10, 20, 'host x=100..101 y=50..51'], [29, 39, 'host x=138..139 y=88..89'],
                                [30, 40, 'host x=140..141 y=90..91'], [5, 5, 'host x=90..91 y=20..21']]) {
      await page.mouse.move(box.x + ((x + 0.5) * box.width) / kWidth, box.y + ((y + 0.5) * box.height) / kHeight);
      const shown = await text(page, '#inspector');
      check(shown.startsWith(`device x=${x} y=${y}  value=${pixels[y * kWidth + x]} `) && shown.includes(host) &&
        shown.includes('origin (10,20) zoom 2') && (x < 10 || y < 20) === shown.includes('outside the clip window'),
        `the inspector at (${x}, ${y}) reads ${shown}`);
    }

    // Every operation's page is the tool's help page.
    const names = await page.$$eval('#ref-list button', (b) => b.map((x) => x.dataset.op));
    check(names.length === 52, `the reference lists ${names.length} operations`);
    for (const name of names) {
      await page.click(`#ref-list button[data-op="${name}"]`);
      const help = tool(['help', name]).stdout;
      check((await page.locator('#ref-page').textContent()) === help, `the page of ${name} differs from ncr640 help ${name}`);
    }
    // The caret on a line shows its operation.
    await setScript(page, 'Open 1\nDrawGrid 0 0 100 100 10\n');
    await page.click('#script');
    await page.keyboard.press('Control+End');
    await page.keyboard.press('ArrowUp');
    check((await page.locator('#ref-page').textContent()) === tool(['help', 'DrawGrid']).stdout, 'the caret on DrawGrid does not show its page');
    return `${names.length} operation pages`;
  },
};

// ---- Main --------------------------------------------------------------------------

const run = cases[opt.name];
if (!run) {
  console.error(`no case ${opt.name}; the cases: ${Object.keys(cases).join(', ')}`);
  process.exit(2);
}
const server = await serve();
const url = `http://127.0.0.1:${server.address().port}/`;
const browser = await chromium.launch({
  executablePath: opt.chromium,
  args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
         '--disable-component-update', '--disable-sync'],
});
const problems = [];
let summary = '';
try {
  const context = await browser.newContext({ viewport: { width: 1600, height: 1000 }, acceptDownloads: true });
  const page = await open(context, url, problems);
  summary = await run(page, context, url, problems);
} catch (e) {
  failures.push(e.stack || String(e));
} finally {
  await browser.close();
  server.close();
}
failures.push(...problems);
if (failures.length) {
  console.error(failures.map((f) => `FAIL ${opt.name}: ${f}`).join('\n'));
  process.exit(1);
}
console.log(`ok ${opt.name}: ${summary}`);
