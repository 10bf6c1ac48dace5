// The built page (build-web/site, or BASCONST_SITE) in Debian's Chromium
// (/usr/bin/chromium, or CHROMIUM), driven by playwright-core, and served
// from 127.0.0.1. The tests find the page's controls by their labels and
// roles, as a screen reader does.
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { readFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { chromium } from 'playwright-core';

import { root } from './cli.mjs';
import { serve } from './server.mjs';

export const site = process.env.BASCONST_SITE
  ? path.resolve(process.env.BASCONST_SITE)
  : path.join(root, 'build-web/site');

// A browser and a server for one test file; close() ends both.
export async function startBrowser() {
  const home = mkdtempSync(path.join(tmpdir(), 'basconst-web-home-'));
  const server = await serve(site);
  // As root (CI) Chromium needs --no-sandbox; its own HOME keeps it out of
  // the real one.
  const browser = await chromium.launch({
    executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
    args: ['--no-sandbox', '--disable-gpu'],
    env: { ...process.env, HOME: home },
  });
  return {
    browser,
    server,
    async close() {
      await browser.close();
      await server.close();
      rmSync(home, { recursive: true, force: true });
    },
  };
}

// A fresh page, loaded and ready to convert. `problems` collects the page's
// uncaught errors and console errors, which the tests expect to stay empty.
// `setUp`, when given, runs in the page before its own scripts (a test's
// stand-in for what a browser may do: a file it cannot read, a module it
// cannot start), and `state` is the page's state to wait for.
export async function openPage(session, viewport = { width: 1280, height: 900 }, { setUp, state = 'ready' } = {}) {
  const context = await session.browser.newContext({ viewport, acceptDownloads: true });
  if (setUp) await context.addInitScript(setUp);
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
  page.on('console', (message) => {
    if (message.type() === 'error') problems.push(`console: ${message.text()}`);
  });
  await page.goto(session.server.url);
  await page.waitForSelector(`body[data-state="${state}"]`);
  return { page, context, problems };
}

// Waits until the page shows the result of every change made so far.
export async function settled(page) {
  await page.waitForFunction(() => document.body.dataset.pending === '0');
}

export async function chooseFile(page, name, bytes) {
  await page.getByLabel('Font or picture').setInputFiles({
    name,
    mimeType: 'application/octet-stream',
    buffer: Buffer.from(bytes),
  });
  await settled(page);
}

// Sets the fields named by their labels: text for text, number and colour
// fields, true or false for a checkbox, an option's value for a list (set
// even while the list is disabled, as a choice kept for later).
export async function setFields(page, fields) {
  for (const [label, value] of Object.entries(fields)) {
    const field = page.getByLabel(label);
    if (typeof value === 'boolean') {
      await field.setChecked(value);
    } else if (await field.evaluate((element) => element.tagName === 'SELECT')) {
      await field.selectOption(value, { force: true });
    } else {
      await field.fill(value);
    }
    await settled(page);
  }
}

// The picture's turning and resizing fields as a new page has them.
export const noGeometry = {
  'Fit in the box': '', 'Filter': '', 'Rotate': '', 'Flip': '', 'Box width': '', 'Box height': '',
};

// Clicks the download button whose name matches `name`; gives the file.
export async function download(page, name) {
  const [file] = await Promise.all([page.waitForEvent('download'), page.getByRole('button', { name }).click()]);
  return { name: file.suggestedFilename(), bytes: await readFile(await file.path()) };
}

// What the page shows: the error line, the notes and warnings, of the table
// and of the preview.
export async function shown(page) {
  return page.evaluate(() => {
    const lines = (id) => [...document.querySelectorAll(`#${id} li`)].map((item) => item.textContent);
    return {
      error: document.getElementById('error').textContent,
      notes: lines('notes'),
      warnings: lines('warnings'),
      previewError: document.getElementById('preview-error').textContent,
      previewNotes: lines('preview-notes'),
      previewWarnings: lines('preview-warnings'),
    };
  });
}

// The commands the page shows for the command line, each as its words: the
// page quotes a word as a POSIX shell reads it: bare, or in single quotes
// with a quote inside written '\''.
export async function shownCommands(page) {
  const text = await page.locator('#command-line').textContent();
  return text.split('\n').filter((line) => line !== '').map((line) => {
    const words = [];
    let word = null;
    for (let at = 0; at < line.length; at++) {
      const char = line[at];
      if (char === ' ') {
        if (word !== null) words.push(word);
        word = null;
      } else if (char === "'") {
        const end = line.indexOf("'", at + 1);
        if (end < 0) throw new Error(`an unclosed quote in: ${line}`);
        word = (word ?? '') + line.slice(at + 1, end);
        at = end;
      } else if (char === '\\') {
        word = (word ?? '') + line[++at];
      } else {
        word = (word ?? '') + char;
      }
    }
    if (word !== null) words.push(word);
    return words;
  });
}

// The preview canvas's pixels, RGBA.
export async function canvasPixels(page) {
  const { width, height, base64 } = await page.evaluate(() => {
    const canvas = document.getElementById('preview');
    const data =
      canvas.width > 0 && canvas.height > 0
        ? canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data
        : new Uint8ClampedArray();
    let binary = '';
    for (let at = 0; at < data.length; at += 0x8000) binary += String.fromCharCode(...data.subarray(at, at + 0x8000));
    return { width: canvas.width, height: canvas.height, base64: btoa(binary) };
  });
  return { width, height, rgba: Buffer.from(base64, 'base64') };
}

// The first pixel where the canvas (RGBA, opaque) and a PNG's RGB differ,
// or null when every pixel is the same.
export function firstDifference(canvas, png) {
  if (canvas.width !== png.width || canvas.height !== png.height) {
    return `canvas ${canvas.width} x ${canvas.height}, PNG ${png.width} x ${png.height}`;
  }
  for (let pixel = 0; pixel < png.width * png.height; pixel++) {
    const shown = [...canvas.rgba.subarray(4 * pixel, 4 * pixel + 4)];
    const wanted = [...png.rgb.subarray(3 * pixel, 3 * pixel + 3), 255];
    if (shown.some((value, i) => value !== wanted[i])) {
      return `pixel (${pixel % png.width}, ${Math.floor(pixel / png.width)}): canvas ${shown}, PNG ${wanted}`;
    }
  }
  return null;
}

export const dejavuSansMono = readFileSync(
  process.env.BASCONST_TEST_FONT ?? '/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf',
);

export function example(name) {
  return readFileSync(path.join(root, 'examples', name));
}
