// The page as people use it: its defaults, the keyboard, a phone's screen,
// the clipboard, no network once loaded, a table dropped to be seen; and the
// README's screenshot, which this run makes (BASCONST_SCREENSHOT, default
// docs/images/web_page.png).
import assert from 'node:assert/strict';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { root, runCli, testPictures } from './cli.mjs';
import {
  canvasPixels, chooseFile, dejavuSansMono, download, example, firstDifference, openPage, setFields, settled, shown,
  startBrowser,
} from './page.mjs';
import { decodeRgbPng } from './png.mjs';

let session;
before(async () => {
  session = await startBrowser();
});
after(async () => {
  await session.close();
});

test('sensible defaults: 12 px and scale 4 for a TrueType font, a larger scale for a small picture', async () => {
  const { page, problems, context } = await openPage(session);
  await chooseFile(page, 'DejaVuSansMono.ttf', dejavuSansMono);
  assert.equal(await page.getByLabel('Pixel size').inputValue(), '12');
  assert.equal(await page.getByLabel('Scale').inputValue(), '4');
  assert.equal(await page.getByLabel("Constant's name").getAttribute('placeholder'), 'DejaVuSansMono');
  const made = runCli(['--font', 'DejaVuSansMono.ttf', '--size', '12'], { 'DejaVuSansMono.ttf': dejavuSansMono });
  assert.ok((await download(page, /^Download .*\.bas$/)).bytes.equals(made.files['DejaVuSansMono.bas']));

  // The 64 x 48 test card: 6 x 6 squares a pixel, still under 400 pixels a side.
  await chooseFile(page, 'sample_image.bmp', example('sample_image.bmp'));
  assert.equal(await page.getByLabel('Scale').inputValue(), '6');
  const canvas = await canvasPixels(page);
  assert.deepEqual([canvas.width, canvas.height], [64 * 6, 48 * 6]);
  // A font has no background; a picture has no pixel size.
  assert.ok(await page.getByLabel('Background').isVisible());
  assert.ok(!(await page.getByLabel('Pixel size').isVisible()));
  assert.deepEqual(problems, []);
  await context.close();
});

test('keyboard only: every control in order, a download started with the Enter key', async () => {
  const { page, problems, context } = await openPage(session);
  await chooseFile(page, 'DejaVuSansMono.ttf', dejavuSansMono);
  const order = [];
  await page.locator('body').focus();
  for (let step = 0; step < 13; step++) {
    await page.keyboard.press('Tab');
    order.push(await page.evaluate(() => document.activeElement.id));
  }
  // The kind is one radio group, one tab stop; no hidden field (the
  // picture's) is reached; the preview's fields come last.
  assert.deepEqual(order, [
    'file', 'kind-font', 'size', 'face', 'name', 'command-line', 'download-table', 'download-bff', 'copy-table',
    'table-text-toggle', 'scale', 'text', '',
  ]);
  await page.getByRole('button', { name: /^Download .*\.bas$/ }).focus();
  const [file] = await Promise.all([page.waitForEvent('download'), page.keyboard.press('Enter')]);
  assert.equal(file.suggestedFilename(), 'DejaVuSansMono.bas');
  assert.deepEqual(problems, []);
  await context.close();
});

// WCAG's contrast ratio of two colours given as rgb(r, g, b).
function contrast(first, second) {
  const luminance = (colour) => {
    const [r, g, b] = colour.match(/\d+/g).slice(0, 3).map((value) => {
      const c = Number(value) / 255;
      return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
    });
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
  };
  const [light, dark] = [luminance(first), luminance(second)].sort((a, b) => b - a);
  return (light + 0.05) / (dark + 0.05);
}

test('for screen readers and the keyboard: a focus ring that stands out, alerts ready, a quiet status', async () => {
  const { page, problems, context } = await openPage(session);
  await chooseFile(page, 'DejaVuSansMono.ttf', dejavuSansMono);
  // The ring around a focused button: at least 3:1 against the page and
  // against the button's own blue.
  await page.getByRole('button', { name: /^Download .*\.bas$/ }).focus();
  await page.keyboard.press('Tab');
  const colours = await page.evaluate(() => {
    const style = getComputedStyle(document.activeElement);
    const page = getComputedStyle(document.documentElement).backgroundColor;
    return { ring: style.outlineColor, button: style.backgroundColor, page };
  });
  assert.ok(contrast(colours.ring, colours.page) >= 3, `ring ${colours.ring} on ${colours.page}`);
  assert.ok(contrast(colours.ring, colours.button) >= 3, `ring ${colours.ring} on ${colours.button}`);
  // The alerts are in the page while empty, so that their first words are
  // announced.
  const alertsShown = await page.evaluate(() =>
    [...document.querySelectorAll('[role="alert"]')].map((alert) => getComputedStyle(alert).display !== 'none'));
  assert.deepEqual(alertsShown, [true, true]);
  // Typing a line of text draws it again and again: the status says nothing.
  await page.evaluate(() => {
    window.statusChanges = 0;
    new MutationObserver(() => window.statusChanges++).observe(document.getElementById('status'), {
      childList: true, characterData: true, subtree: true,
    });
  });
  await page.getByLabel('A line of text').pressSequentially('Hello', { delay: 200 });
  await settled(page);
  assert.equal(await page.evaluate(() => window.statusChanges), 0);
  assert.deepEqual(problems, []);
  await context.close();
});

test('a phone: the page fits the screen, the preview keeps its own size and square pixels', async () => {
  const { page, problems, context } = await openPage(session, { width: 375, height: 740 });
  await chooseFile(page, 'sample_logo.png', example('sample_logo.png'));
  await setFields(page, { Scale: '8' });
  const layout = await page.evaluate(() => {
    const canvas = document.getElementById('preview');
    const box = canvas.getBoundingClientRect();
    return {
      pageWidth: document.documentElement.scrollWidth,
      screenWidth: document.documentElement.clientWidth,
      canvas: [canvas.width, canvas.height, box.width, box.height],
      rendering: getComputedStyle(canvas).imageRendering,
    };
  });
  assert.ok(layout.pageWidth <= layout.screenWidth, `the page is ${layout.pageWidth} px wide`);
  assert.deepEqual(layout.canvas, [96 * 8, 64 * 8, 96 * 8, 64 * 8]);
  assert.equal(layout.rendering, 'pixelated');
  assert.deepEqual(problems, []);
  await context.close();
});

test('the table copied to the clipboard is the command line\'s table', async () => {
  const { page, problems, context } = await openPage(session);
  await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: session.server.url });
  await chooseFile(page, 'sample_logo.png', example('sample_logo.png'));
  await setFields(page, { Background: '#ffffff', Dither: true });
  await page.getByRole('button', { name: 'Copy the table' }).click();
  await page.getByText('Copied.').waitFor();
  const copied = await page.evaluate(() => navigator.clipboard.readText());
  const made = runCli(['--image', 'sample_logo.png', '--background', 'FFFFFF', '--dither'], {
    'sample_logo.png': example('sample_logo.png'),
  });
  assert.equal(copied, made.files['sample_logo.bas'].toString('latin1'));
  assert.deepEqual(problems, []);
  await context.close();
});

test('once loaded, the page needs no network: only its own files were asked for', async () => {
  const { page, problems, context } = await openPage(session);
  const asked = new Set(session.server.requests);
  await context.route('**/*', (route) => route.abort());
  await chooseFile(page, 'DejaVuSansMono.ttf', dejavuSansMono);
  await setFields(page, { 'Pixel size': '14', 'A line of text': 'offline' });
  assert.equal((await shown(page)).error, '');
  assert.ok((await canvasPixels(page)).width > 0);
  const pageFiles = ['/', '/style.css', '/app.js', '/converter.js', '/files.js', '/form.js', '/preview.js',
    '/basconst.js', '/basconst.wasm'];
  assert.deepEqual([...asked].sort(), pageFiles.sort());
  assert.deepEqual(problems, []);
  await context.close();
});

test('a table dropped on the page is drawn as --preview draws it, at its default scale', async () => {
  const { page, problems, context } = await openPage(session);
  const made = runCli(['--font', 'DejaVuSansMono.ttf', '--size', '10', '-o', 'mono.bas'], {
    'DejaVuSansMono.ttf': dejavuSansMono,
  });
  await chooseFile(page, 'mono.bas', made.files['mono.bas']);
  assert.equal(await page.getByLabel('Scale').inputValue(), '');
  await setFields(page, { 'A line of text': 'Mono 10' });
  const drawn = runCli(['--preview', 'mono.bas', '--text', 'Mono 10'], { 'mono.bas': made.files['mono.bas'] });
  assert.equal(firstDifference(await canvasPixels(page), decodeRgbPng(drawn.files['mono.png'])), null);
  assert.deepEqual((await shown(page)).previewNotes, drawn.stderr);
  // Nothing was made: nothing to download.
  assert.ok(await page.getByRole('button', { name: /^Download .*\.bas$/ }).isDisabled());
  assert.deepEqual(problems, []);
  await context.close();
});

// A file whose name says nothing is known by its first bytes, as --image
// knows a picture.
test('a JPEG, a GIF and a WebP without a picture\'s name: taken for pictures by their first bytes', async () => {
  const { page, problems, context } = await openPage(session);
  const pictures = testPictures();
  for (const [name, picture] of [['photo', 'turned.jpg'], ['dots.bin', 'dots.gif'], ['glass.dat', 'glass.webp']]) {
    await chooseFile(page, name, pictures[picture]);
    assert.ok(await page.getByLabel('a picture').isChecked(), name);
    const made = runCli(['--image', name], { [name]: pictures[picture] });
    assert.equal(made.status, 0, made.stderr.join('\n'));
    const table = made.files[`${name.replace(/\..*$/, '')}.bas`];
    assert.ok((await download(page, /^Download .*\.bas$/)).bytes.equals(table));
  }
  assert.deepEqual(problems, []);
  await context.close();
});

// The line of text is a font's: once the page holds a picture, the field is
// hidden and the picture is drawn as --preview draws an image table.
for (const [title, toPicture] of [
  ['a picture loaded', (page) => chooseFile(page, 'sample_logo.png', example('sample_logo.png'))],
  ['a picture chosen', async (page) => {
    await chooseFile(page, 'sample_logo.img', example('sample_logo.png'));
    await page.getByLabel('a picture').check();
    await settled(page);
  }],
]) {
  test(`a line of text typed for a font, then ${title}: the picture is drawn`, async () => {
    const { page, problems, context } = await openPage(session);
    await chooseFile(page, 'DejaVuSansMono.ttf', dejavuSansMono);
    await setFields(page, { 'A line of text': 'Hello' });
    await toPicture(page);
    const report = await shown(page);
    assert.equal(report.error, '');
    assert.equal(report.previewError, '');
    const scale = await page.getByLabel('Scale').inputValue();
    const made = runCli(['--image', 'sample_logo.png'], { 'sample_logo.png': example('sample_logo.png') });
    const drawn = runCli(['--preview', 'sample_logo.bas', '--scale', scale], {
      'sample_logo.bas': made.files['sample_logo.bas'],
    });
    assert.equal(firstDifference(await canvasPixels(page), decodeRgbPng(drawn.files['sample_logo.png'])), null);
    assert.deepEqual(problems, []);
    await context.close();
  });
}

// The browser refusing to make an instance of the compiled module (as one
// with no memory left does), once window.refuseInstances is set.
const refusedInstances = `
  const instantiate = WebAssembly.instantiate;
  WebAssembly.instantiate = (...args) => window.refuseInstances
    ? Promise.reject(new RangeError('no memory for an instance (the test)'))
    : instantiate(...args);
`;

test('a module that cannot be started: the page says so, not loading for ever', { timeout: 60_000 }, async () => {
  const { page, problems, context } = await openPage(session, undefined, {
    setUp: `${refusedInstances}; window.refuseInstances = true;`,
    state: 'failed',
  });
  assert.equal(
    await page.locator('#error').textContent(),
    'The converter could not be loaded: no memory for an instance (the test)',
  );
  assert.deepEqual(problems, []);
  await context.close();
});

test('a module that cannot be started again after it stopped: the page says so', { timeout: 60_000 }, async () => {
  const { page, problems, context } = await openPage(session, undefined, { setUp: refusedInstances });
  await chooseFile(page, 'sample_font.bff', example('sample_font.bff'));
  // A call the module cannot answer stands in for a trap; the instance that
  // should take over cannot be made.
  const stopped = await page.evaluate(async () => {
    const { call } = await import('./converter.js');
    window.refuseInstances = true;
    return call('noSuchJob', 'sample_font.bff').then(() => 'answered', (failure) => failure.message);
  });
  assert.equal(stopped, 'no memory for an instance (the test)');
  await setFields(page, { Scale: '2' });
  assert.equal(await page.locator('body').getAttribute('data-state'), 'failed');
  assert.equal(
    await page.locator('#error').textContent(),
    'The converter could not be started again: no memory for an instance (the test)',
  );
  assert.deepEqual(problems, []);
  await context.close();
});

// Files the browser reads in ways of its own: unreadable.ttf not at all,
// huge.ttf as almost 2 GB of zeros (more than the module's memory can take
// in), slow.bff half a second late (window.slowRead is set once it is read).
function badReads() {
  const read = Blob.prototype.arrayBuffer;
  Blob.prototype.arrayBuffer = function arrayBuffer() {
    if (this.name === 'unreadable.ttf') {
      return Promise.reject(new DOMException('The file could not be read.', 'NotReadableError'));
    }
    if (this.name === 'huge.ttf') return Promise.resolve(new ArrayBuffer(2 ** 31 - 2 ** 16));
    if (this.name === 'slow.bff') {
      return new Promise((done) => setTimeout(done, 500))
        .then(() => read.call(this))
        .finally(() => {
          window.slowRead = true;
        });
    }
    return read.call(this);
  };
}

// A file the page cannot take in: the command line's words for it.
for (const [file, error] of [
  ['unreadable.ttf', 'basconst: unreadable.ttf: cannot read it'],
  ['huge.ttf', 'basconst: huge.ttf: no memory to read it'],
]) {
  test(`${file}: the page says what the command line would say`, async () => {
    const { page, problems, context } = await openPage(session, undefined, { setUp: badReads });
    await chooseFile(page, 'DejaVuSansMono.ttf', dejavuSansMono);
    await chooseFile(page, file, Buffer.from('a stand-in'));
    assert.equal((await shown(page)).error, error);
    // Nothing of the font before is offered or drawn any more.
    assert.ok(await page.getByRole('button', { name: /^Download .*\.bas$/ }).isDisabled());
    assert.equal((await canvasPixels(page)).width, 0);
    assert.equal(await page.locator('#command-line').textContent(), '');
    await setFields(page, { 'Pixel size': '10' });
    assert.equal((await shown(page)).error, error);
    assert.deepEqual(problems, []);
    await context.close();
  });
}

test('two files chosen one after the other: the last is converted, even when the first is read last', async () => {
  const { page, problems, context } = await openPage(session, undefined, { setUp: badReads });
  const slow = { name: 'slow.bff', mimeType: 'application/octet-stream', buffer: example('sample_font.bff') };
  await page.getByLabel('Font or picture').setInputFiles(slow);
  await chooseFile(page, 'DejaVuSansMono.ttf', dejavuSansMono);
  await page.waitForFunction(() => window.slowRead === true);
  await settled(page);
  assert.equal(await page.locator('#file-name').textContent(), 'DejaVuSansMono.ttf');
  const made = runCli(['--font', 'DejaVuSansMono.ttf', '--size', '12'], { 'DejaVuSansMono.ttf': dejavuSansMono });
  assert.ok((await download(page, /^Download .*\.bas$/)).bytes.equals(made.files['DejaVuSansMono.bas']));
  assert.deepEqual(problems, []);
  await context.close();
});

test('the README\'s screenshot: the sample font\'s sheet of glyphs', async () => {
  const { page, problems, context } = await openPage(session, { width: 1200, height: 820 });
  await chooseFile(page, 'sample_font.bff', example('sample_font.bff'));
  await setFields(page, { 'A line of text': '', Scale: '3' });
  await page.evaluate(() => document.activeElement.blur());
  const file = process.env.BASCONST_SCREENSHOT ?? path.join(root, 'docs/images/web_page.png');
  await page.screenshot({ path: file });
  assert.deepEqual(problems, []);
  await context.close();
});
