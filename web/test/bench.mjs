// Measures, asserts nothing: the module's size, the page's load time in
// Chromium, and conversions in the browser beside the native program
// (make bench-web). Each figure is the median of several runs.
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { gzipSync } from 'node:zlib';

import { program } from './cli.mjs';
import { chooseFile, dejavuSansMono, openPage, site, startBrowser } from './page.mjs';
import { encodeRgbaPng } from './png.mjs';

const runs = Number(process.env.BENCH_RUNS ?? 5);

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

const ms = (value) => `${value.toFixed(1)} ms`;

// A 1024 x 768 picture with smooth gradients and a transparent edge: what
// dithering is for, and no easy case for the PNG decoder.
function benchPicture() {
  const width = 1024;
  const height = 768;
  const rgba = new Uint8Array(width * height * 4);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const at = 4 * (y * width + x);
      rgba[at] = (x * 255) / (width - 1);
      rgba[at + 1] = (y * 255) / (height - 1);
      rgba[at + 2] = ((x + y) * 7) & 255;
      rgba[at + 3] = Math.min(255, Math.min(x, y, width - 1 - x, height - 1 - y) * 8);
    }
  }
  return { name: 'bench_1024x768.png', bytes: encodeRgbaPng(width, height, rgba) };
}

// The native program on the same input, from start to exit, median of the
// runs: the conversion (its table written), then the preview of that table
// (its PNG written).
function native(convertArgs, previewArgs, file) {
  const folder = mkdtempSync(path.join(tmpdir(), 'basconst-web-bench-'));
  const timed = (args) => {
    const times = [];
    for (let run = 0; run < runs; run++) {
      const started = process.hrtime.bigint();
      const done = spawnSync(program, args, { cwd: folder });
      times.push(Number(process.hrtime.bigint() - started) / 1e6);
      if (done.status !== 0) throw new Error(`${program} ${args.join(' ')}: ${done.stderr}`);
    }
    return median(times);
  };
  try {
    writeFileSync(path.join(folder, file.name), file.bytes);
    return { convert: timed(convertArgs), preview: timed(previewArgs) };
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

// The converter's calls in the page, timed inside the browser: the
// conversion, then its preview.
async function inBrowser(page, file, kind, fields, previewFields) {
  return page.evaluate(
    async ({ base64, name, kind, fields, previewFields, runs }) => {
      const { call } = await import('./converter.js');
      const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
      const convert = [];
      const preview = [];
      for (let run = 0; run < runs; run++) {
        let started = performance.now();
        const made = await call(kind, name, bytes, name, fields);
        convert.push(performance.now() - started);
        if (!made.ok) throw new Error(made.error);
        started = performance.now();
        const drawn = await call('previewTable', made.tableName, made.table, made.tableName, previewFields);
        preview.push(performance.now() - started);
        if (!drawn.ok) throw new Error(drawn.error);
      }
      const middle = (values) => values.sort((a, b) => a - b)[Math.floor(values.length / 2)];
      return { convert: middle(convert), preview: middle(preview) };
    },
    { base64: Buffer.from(file.bytes).toString('base64'), name: file.name, kind, fields, previewFields, runs },
  );
}

// Through the page as a user drives it: from the file chosen (its change
// event) until the page shows the table and its preview, timed by the page's
// own marks; and as the test driver sees it, the file's transfer included.
async function throughPage(page, file) {
  const inPage = [];
  const driven = [];
  for (let run = 0; run < runs; run++) {
    const started = performance.now();
    await chooseFile(page, file.name, file.bytes);
    driven.push(performance.now() - started);
    inPage.push(
      await page.evaluate(
        () =>
          performance.getEntriesByName('basconst-shown').at(-1).startTime -
          performance.getEntriesByName('basconst-file').at(-1).startTime,
      ),
    );
  }
  return { inPage: median(inPage), driven: median(driven) };
}

const wasm = readFileSync(path.join(site, 'basconst.wasm'));
const glue = readFileSync(path.join(site, 'basconst.js'));
console.log(`basconst.wasm: ${wasm.length} bytes, ${gzipSync(wasm, { level: 9 }).length} gzipped`);
console.log(`basconst.js:   ${glue.length} bytes, ${gzipSync(glue, { level: 9 }).length} gzipped`);

const session = await startBrowser();
try {
  const loads = [];
  for (let run = 0; run < runs; run++) {
    // A fresh context each time: nothing cached.
    const { page, context } = await openPage(session);
    loads.push(await page.evaluate(() => performance.getEntriesByName('basconst-ready')[0].startTime));
    await context.close();
  }
  console.log(`page load, navigation to ready (fresh cache, 127.0.0.1): ${ms(median(loads))}`);

  const { page, context } = await openPage(session);
  const picture = benchPicture();
  const font = { name: 'DejaVuSansMono.ttf', bytes: dejavuSansMono };
  // convertPicture's fields besides these: no turning, no resizing.
  const unturned = { width: '', height: '', fit: '', filter: '', rotate: '', flip: '' };
  const jobs = [
    {
      title: 'PNG 1024 x 768, plain',
      file: picture,
      kind: 'convertPicture',
      fields: { background: '000000', dither: false, name: '', ...unturned },
      preview: { scale: '1', text: '' },
      args: ['--image', picture.name],
    },
    {
      title: 'PNG 1024 x 768, dithered',
      file: picture,
      kind: 'convertPicture',
      fields: { background: '000000', dither: true, name: '', ...unturned },
      preview: { scale: '1', text: '' },
      args: ['--image', picture.name, '--dither'],
    },
    {
      title: 'TrueType at 16 px',
      file: font,
      kind: 'convertFont',
      fields: { size: '16', face: '', name: '' },
      preview: { scale: '4', text: '' },
      args: ['--font', font.name, '--size', '16'],
    },
  ];
  for (const job of jobs) {
    const browser = await inBrowser(page, job.file, job.kind, job.fields, job.preview);
    const table = job.file.name.replace(/\.[^.]+$/, '.bas');
    const mine = native(job.args, ['--preview', table, '--scale', job.preview.scale], job.file);
    console.log(
      `${job.title}: browser ${ms(browser.convert)} to convert + ${ms(browser.preview)} to draw; ` +
        `native program ${ms(mine.convert)} + ${ms(mine.preview)} (whole processes, files written)`,
    );
  }
  for (const file of [picture, font]) {
    const times = await throughPage(page, file);
    console.log(
      `${file.name} through the page, chosen to table and preview shown: ${ms(times.inPage)} ` +
        `(${ms(times.driven)} as the test driver sees it, the file's transfer included)`,
    );
  }
  await context.close();
} finally {
  await session.close();
}
