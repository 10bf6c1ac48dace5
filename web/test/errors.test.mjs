// What the page does with input the converter refuses: it shows the command
// line's own error line ("basconst: FILE: reason", as the native program
// prints it on standard error), offers nothing to download, draws nothing,
// and stays usable: a good conversion right after succeeds.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { runCli, runCommands, testPictures } from './cli.mjs';
import {
  canvasPixels, chooseFile, dejavuSansMono, download, example, openPage, setFields, shown, shownCommands,
  startBrowser,
} from './page.mjs';
import { decodeRgbPng, encodePngHead, encodeRgbaPng } from './png.mjs';

// Bytes that are no font and no picture (fixed, so that every run sees the
// same reason).
const garbage = Buffer.from(Array.from({ length: 3000 }, (_, i) => (i * 7919 + 13) % 251));
const font = 'DejaVuSansMono.ttf';
const pictures = testPictures();

// Each refusal: the file, the page's fields, and the same on the command
// line, whose last line on standard error the page must show.
const conversionCases = [
  {
    title: 'a file of garbage taken as a font',
    file: 'garbage.ttf',
    bytes: garbage,
    fields: { 'Pixel size': '12' },
    command: ['--font', 'garbage.ttf', '--size', '12'],
  },
  {
    title: 'a file of garbage taken as a picture',
    file: 'garbage.png',
    bytes: garbage,
    fields: {},
    command: ['--image', 'garbage.png'],
  },
  {
    title: 'a font too large for the table',
    file: font,
    bytes: dejavuSansMono,
    fields: { 'Pixel size': '400' },
    command: ['--font', font, '--size', '400'],
  },
  {
    title: 'a picture over 65,535 pixels wide',
    file: 'wide.png',
    bytes: encodeRgbaPng(70000, 1, new Uint8Array(70000 * 4).fill(200)),
    fields: {},
    command: ['--image', 'wide.png'],
  },
  {
    title: 'a JPEG whose data end early',
    file: 'cut.jpg',
    bytes: pictures['cut.jpg'],
    fields: {},
    command: ['--image', 'cut.jpg'],
  },
  {
    title: 'a size out of range (a usage error)',
    file: font,
    bytes: dejavuSansMono,
    fields: { 'Pixel size': '0' },
    command: ['--font', font, '--size', '0'],
    usage: true,
  },
  {
    title: 'a size that is no whole number (a usage error)',
    file: font,
    bytes: dejavuSansMono,
    fields: { 'Pixel size': '1e3' },
    command: ['--font', font, '--size', '1e3'],
    usage: true,
  },
  {
    title: 'a constant name that is no name',
    file: font,
    bytes: dejavuSansMono,
    fields: { 'Pixel size': '12', "Constant's name": '9lives' },
    command: ['--font', font, '--size', '12', '--name', '9lives'],
  },
  {
    title: 'a file whose name makes no constant',
    file: '8x8.bff',
    bytes: example('sample_font.bff'),
    fields: {},
    command: ['--font', '8x8.bff'],
  },
];

let session;
let opened;
let good; // the sample font's table, as the command line writes it
before(async () => {
  session = await startBrowser();
  opened = await openPage(session);
  good = runCli(['--font', 'sample_font.bff'], { 'sample_font.bff': example('sample_font.bff') });
});
after(async () => {
  await session.close();
});

// The commands the page shows, run as a shell reads them in a folder holding
// `files`: each one's exit status, and the last line of the last one.
function runShown(commands, files) {
  const { runs } = runCommands(commands, files);
  return { statuses: runs.map((run) => run.status), last: runs.at(-1).stderr.at(-1) };
}

// The page after a failure: a good conversion goes through.
async function stillWorks(page) {
  await chooseFile(page, 'sample_font.bff', example('sample_font.bff'));
  await setFields(page, { "Constant's name": '', 'Scale': '4', 'A line of text': '' });
  const report = await shown(page);
  assert.equal(report.error, '');
  assert.equal(report.previewError, '');
  const table = await download(page, /^Download .*\.bas$/);
  assert.ok(table.bytes.equals(good.files['sample_font.bas']));
  assert.ok((await canvasPixels(page)).width > 0);
}

async function nothingOffered(page) {
  assert.ok(await page.getByRole('button', { name: /^Download .*\.bas$/ }).isDisabled());
  assert.ok(await page.getByRole('button', { name: 'Copy the table' }).isDisabled());
  assert.equal((await canvasPixels(page)).width, 0);
}

for (const c of conversionCases) {
  test(c.title, async () => {
    const { page, problems } = opened;
    await chooseFile(page, c.file, c.bytes);
    await setFields(page, c.fields);
    const refused = runCli(c.command, { [c.file]: c.bytes });
    assert.equal(refused.status, c.usage ? 2 : 1);
    const report = await shown(page);
    assert.equal(report.error, refused.stderr.at(-1));
    // No table: only the conversion is shown, and it fails as the page did.
    assert.deepEqual(runShown(await shownCommands(page), { [c.file]: c.bytes }), {
      statuses: [refused.status],
      last: report.error,
    });
    await nothingOffered(page);
    await stillWorks(page);
    assert.deepEqual(problems, []);
  });
}

test('a line of text with a character the table lacks', async () => {
  const { page, problems } = opened;
  await chooseFile(page, 'sample_font.bff', example('sample_font.bff'));
  await setFields(page, { 'A line of text': 'naïve' });
  const refused = runCli(['--preview', 'sample_font.bas', '--text', 'naïve'], {
    'sample_font.bas': good.files['sample_font.bas'],
  });
  assert.equal(refused.status, 1);
  const report = await shown(page);
  assert.equal(report.error, '');
  assert.equal(report.previewError, refused.stderr.at(-1));
  assert.deepEqual(runShown(await shownCommands(page), { 'sample_font.bff': example('sample_font.bff') }), {
    statuses: [0, 1],
    last: report.previewError,
  });
  assert.equal((await canvasPixels(page)).width, 0);
  // The table itself is fine: it can still be had.
  assert.ok(await page.getByRole('button', { name: /^Download .*\.bas$/ }).isEnabled());
  await stillWorks(page);
  assert.deepEqual(problems, []);
});

test('a preview too large for the browser, refused as the command line refuses a PNG too large', async () => {
  const { page, problems } = opened;
  await chooseFile(page, font, dejavuSansMono);
  await setFields(page, { 'Pixel size': '16', 'A line of text': '', 'Scale': '100' });
  // The sheet's own size, from the command line's preview at scale 1.
  const made = runCli(['--font', font, '--size', '16'], { [font]: dejavuSansMono });
  const sheet = runCli(['--preview', 'DejaVuSansMono.bas', '--scale', '1'], {
    'DejaVuSansMono.bas': made.files['DejaVuSansMono.bas'],
  });
  const { width, height } = decodeRgbPng(sheet.files['DejaVuSansMono.png']);
  const report = await shown(page);
  assert.equal(
    report.previewError,
    `basconst: DejaVuSansMono.bas: the preview would be ${width * 100} x ${height * 100} pixels, more than a ` +
      'preview in the browser takes (at most 16777216 pixels, 16384 a side); choose a smaller --scale',
  );
  assert.equal((await canvasPixels(page)).width, 0);
  await stillWorks(page);
  assert.deepEqual(problems, []);
});

// The page holds a picture it turns or resizes in a WebAssembly module's
// memory: it states its own bound, smaller than the command line's, and
// refuses a larger picture from its header, with the figures.
test('a picture too large for the page to resize: refused with the bound the page states', async () => {
  const { page, problems } = opened;
  await chooseFile(page, 'big.png', encodePngHead(8193, 4096));
  await setFields(page, { 'Box width': '160' });
  assert.match(await page.locator('#box-help').textContent(), /at most\s+33,554,432\s+pixels/);
  assert.equal(
    (await shown(page)).error,
    'basconst: big.png: not a PNG picture basconst can read: the picture is 8193 x 4096 pixels; basconst turns and ' +
      'resizes pictures of at most 33,554,432 pixels',
  );
  await nothingOffered(page);
  await setFields(page, { 'Box width': '' });
  await stillWorks(page);
  assert.deepEqual(problems, []);
});
