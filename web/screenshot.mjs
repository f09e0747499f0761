// Takes the README's picture of the playground (docs/playground.png):
//   node web/screenshot.mjs http://localhost:8640/ docs/playground.png
// with the page served by ./build.sh web. Chromium is NCR640_CHROMIUM or the
// one on PATH.
import { execFileSync } from 'node:child_process';
import { chromium } from 'playwright-core';

const [url = 'http://localhost:8640/', out = 'docs/playground.png'] = process.argv.slice(2);
const browserPath = process.env.NCR640_CHROMIUM || execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();
const browser = await chromium.launch({
  executablePath: browserPath,
  args: ['--disable-gpu', '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync'],
});
const page = await browser.newPage({ viewport: { width: 1440, height: 1000 } });
const settled = () => page.waitForFunction(() => document.body.dataset.pending === '0');
await page.goto(url);
await settled();
// The demo stepped to the middle of an arc, its operation's page open and
// the inspector on a pixel.
await page.locator('#step').fill('112');
await settled();
await page.evaluate(() => {
  document.querySelector('#ref-list button[data-op="DrawArc"]').click();
  window.scrollTo(0, 0);
});
const box = await page.locator('#screen').boundingBox();
await page.mouse.move(box.x + 171.5, box.y + 331.5);
await page.screenshot({ path: out });
await browser.close();
console.log(`wrote ${out}`);
