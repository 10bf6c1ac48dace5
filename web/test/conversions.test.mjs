// The page makes what the command line makes: for each kind of input, the
// downloaded .bas (and .bff) is byte for byte the native program's, the page
// reports the same lines, and the preview canvas holds exactly the pixels of
// the command line's --preview PNG at the same scale.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { runCli, runCommands, testPictures } from './cli.mjs';
import {
  canvasPixels, chooseFile, dejavuSansMono, download, example, firstDifference, noGeometry, openPage, setFields,
  shown, shownCommands, startBrowser,
} from './page.mjs';
import { decodeRgbPng } from './png.mjs';

// A small BDF font, written here: 6 x 8 cells, a descender, a glyph wider
// than its advance, and most characters missing (a warning names them).
function tinyBdf() {
  const glyphs = {
    32: { advance: 4, rows: [] },
    33: { advance: 2, rows: ['#', '#', '#', '#', '.', '#'] },
    65: { advance: 6, rows: ['.##.', '#..#', '#..#', '####', '#..#', '#..#'] },
    103: { advance: 5, rows: ['.###', '#..#', '#..#', '.###', '...#', '###.'], yOffset: -2 },
    87: { advance: 6, rows: ['#...#.#', '#...#.#', '#.#.#.#', '#.#.#.#', '.#.#.#.', '.#.#.#.'] },
  };
  let text =
    'STARTFONT 2.1\nFONT -basconst-webtest-medium-r-normal--8-80-75-75-c-60-iso10646-1\nSIZE 8 75 75\n' +
    'FONTBOUNDINGBOX 7 8 0 -2\nSTARTPROPERTIES 4\nFONT_ASCENT 6\nFONT_DESCENT 2\n' +
    `CHARSET_REGISTRY "ISO10646"\nCHARSET_ENCODING "1"\nENDPROPERTIES\nCHARS ${Object.keys(glyphs).length}\n`;
  for (const [code, glyph] of Object.entries(glyphs)) {
    const width = Math.max(1, ...glyph.rows.map((row) => row.length));
    text += `STARTCHAR U${code}\nENCODING ${code}\nSWIDTH 500 0\nDWIDTH ${glyph.advance} 0\n`;
    text += `BBX ${width} ${glyph.rows.length} 0 ${glyph.yOffset ?? 0}\nBITMAP\n`;
    for (const row of glyph.rows) {
      const bits = [...row].reduce((value, pixel, x) => value | (pixel === '#' ? 0x80 >> x : 0), 0);
      text += `${bits.toString(16).padStart(2, '0').toUpperCase()}\n`;
    }
    text += 'ENDCHAR\n';
  }
  return Buffer.from(`${text}ENDFONT\n`);
}

const pictures = testPictures();

// Each input, the page's fields for it, and the command line's options for
// the same; `scale` and `text` are the preview's, on the page and in
// --preview. A picture's turning and resizing fields are as a new page has
// them unless a case sets them.
const cases = [
  {
    title: 'a TrueType font at 12 px, with a line of text',
    file: 'DejaVuSansMono.ttf',
    bytes: dejavuSansMono,
    fields: { 'Pixel size': '12', 'Face': '', "Constant's name": '' },
    options: ['--font', '--size', '12'],
    scale: '4',
    text: 'Hello, device! 0123',
    table: 'DejaVuSansMono.bas',
    bff: 'DejaVuSansMono.bff',
  },
  {
    title: 'a TrueType font at 16 px, its sheet of glyphs, named',
    file: 'DejaVuSansMono.ttf',
    bytes: dejavuSansMono,
    fields: { 'Pixel size': '16', 'Face': '0', "Constant's name": 'mono16' },
    options: ['--font', '--size', '16', '--face', '0', '--name', 'mono16'],
    scale: '2',
    text: '',
    table: 'DejaVuSansMono.bas',
    bff: 'DejaVuSansMono.bff',
  },
  {
    title: 'a BDF font, with characters missing',
    file: 'tiny-web.bdf',
    bytes: tinyBdf(),
    fields: { 'Pixel size': '', "Constant's name": '' },
    options: ['--font'],
    scale: '5',
    text: 'AW!g',
    table: 'tiny-web.bas',
    bff: 'tiny-web.bff',
    warned: true,
  },
  {
    title: 'a BDF font whose file name begins with a dash and holds a quote',
    file: "-it's tiny.bdf",
    bytes: tinyBdf(),
    fields: { 'Pixel size': '', "Constant's name": 'tiny' },
    options: ['--font', '--name', 'tiny'],
    scale: '3',
    text: 'A g!',
    table: "-it's tiny.bas",
    bff: "-it's tiny.bff",
    warned: true,
  },
  {
    title: 'a BFF font, packed as -f packs it',
    file: 'sample_font.bff',
    bytes: example('sample_font.bff'),
    fields: { "Constant's name": '' },
    options: ['--font'],
    scale: '4',
    text: '',
    table: 'sample_font.bas',
  },
  {
    title: 'a PNG with transparency over white, cut to 6 bits',
    file: 'sample_logo.png',
    bytes: example('sample_logo.png'),
    fields: { Background: '#ffffff', Dither: false, "Constant's name": '' },
    options: ['--image', '--background', 'FFFFFF'],
    scale: '3',
    table: 'sample_logo.bas',
  },
  {
    title: 'a PNG with transparency over a colour, dithered',
    file: 'sample_logo.png',
    bytes: example('sample_logo.png'),
    fields: { Background: '#3366cc', Dither: true, "Constant's name": 'logo' },
    options: ['--image', '--background', '3366CC', '--dither', '--name', 'logo'],
    scale: '2',
    table: 'sample_logo.bas',
  },
  {
    title: 'a 24-bit BMP',
    file: 'sample_image.bmp',
    bytes: example('sample_image.bmp'),
    fields: { Background: '#000000', Dither: false, "Constant's name": '' },
    options: ['--image'],
    scale: '1',
    table: 'sample_image.bas',
  },
  {
    title: 'a progressive JPEG turned by its EXIF orientation, dithered',
    file: 'turned.jpg',
    bytes: pictures['turned.jpg'],
    fields: { Background: '#000000', Dither: true, "Constant's name": '' },
    options: ['--image', '--dither'],
    scale: '3',
    table: 'turned.bas',
  },
  {
    title: 'a GIF of two images, the first offset, interlaced and transparent, over a colour',
    file: 'dots.gif',
    bytes: pictures['dots.gif'],
    fields: { Background: '#ffcc00', Dither: false, "Constant's name": '' },
    options: ['--image', '--background', 'FFCC00'],
    scale: '4',
    table: 'dots.bas',
  },
  {
    title: 'a lossy WebP with alpha over white',
    file: 'glass.webp',
    bytes: pictures['glass.webp'],
    fields: { Background: '#ffffff', Dither: false, "Constant's name": '' },
    options: ['--image', '--background', 'FFFFFF'],
    scale: '2',
    table: 'glass.bas',
  },
  {
    title: 'the sample photo rotated, flipped and cut to fill a 128 x 160 box',
    file: 'sample_photo.jpg',
    bytes: example('sample_photo.jpg'),
    fields: {
      'Background': '#000000', 'Dither': true, "Constant's name": '', 'Box width': '128', 'Box height': '160',
      'Fit in the box': 'cover', 'Filter': '', 'Rotate': '90', 'Flip': 'h',
    },
    options: ['--image', '--dither', '--resize', '128x160', '--fit', 'cover', '--rotate', '90', '--flip', 'h'],
    scale: '2',
    table: 'sample_photo.bas',
  },
  {
    title: 'a GIF resized by one side to the nearest pixel, turned upside down',
    file: 'dots.gif',
    bytes: pictures['dots.gif'],
    fields: {
      'Background': '#000000', 'Dither': false, "Constant's name": '', 'Box width': '', 'Box height': '45',
      'Fit in the box': 'stretch', 'Filter': 'nearest', 'Rotate': '180', 'Flip': '',
    },
    // The fit is kept for a box of two sides: with one, it is not given.
    options: ['--image', '--resize', 'x45', '--filter', 'nearest', '--rotate', '180'],
    scale: '3',
    table: 'dots.bas',
  },
];

let session;
let opened;
before(async () => {
  session = await startBrowser();
  opened = await openPage(session);
});
after(async () => {
  await session.close();
});

// The command line's lines about a conversion, without those about the
// files it wrote (the page writes none; it offers them for download).
function withoutWrites(lines) {
  return lines.filter((line) => !/^basconst: [^:]+: wrote /.test(line));
}

for (const c of cases) {
  test(c.title, async () => {
    const { page, problems } = opened;
    await chooseFile(page, c.file, c.bytes);
    const previewFields = { 'Scale': c.scale };
    if (c.text !== undefined) previewFields['A line of text'] = c.text;
    const pictureFields = c.options[0] === '--image' ? noGeometry : {};
    await setFields(page, { ...pictureFields, ...c.fields, ...previewFields });

    const [mode, ...options] = c.options;
    const made = runCli([mode, ...options, ...(c.bff ? ['--bff'] : []), '--', c.file], { [c.file]: c.bytes });
    assert.equal(made.status, 0, made.stderr.join('\n'));
    const report = await shown(page);
    assert.equal(report.error, '');
    assert.deepEqual([...report.notes, ...report.warnings], withoutWrites(made.stderr));
    assert.equal(report.warnings.length > 0, Boolean(c.warned));

    const table = await download(page, /^Download .*\.bas$/);
    assert.equal(table.name, c.table);
    assert.ok(table.bytes.equals(made.files[c.table]), 'the .bas differs from the command line\'s');
    if (c.bff) {
      const bff = await download(page, /^Download .*\.bff$/);
      assert.equal(bff.name, c.bff);
      assert.ok(bff.bytes.equals(made.files[c.bff]), 'the .bff differs from the command line\'s');
    } else {
      assert.equal(await page.getByRole('button', { name: /^Download .*\.bff$/ }).count(), 0);
    }

    const previewOptions = ['--scale', c.scale, ...(c.text ? ['--text', c.text] : [])];
    const drawn = runCli(['--preview', ...previewOptions, '--', c.table], { [c.table]: made.files[c.table] });
    assert.equal(drawn.status, 0, drawn.stderr.join('\n'));
    assert.equal(report.previewError, '');
    assert.deepEqual([...report.previewNotes, ...report.previewWarnings], drawn.stderr);
    const pngName = c.table.replace(/\.bas$/, '.png');
    const canvas = await canvasPixels(page);
    assert.equal(firstDifference(canvas, decodeRgbPng(drawn.files[pngName])), null);

    // The commands the page shows, run as a shell reads them, make the same
    // table and draw the same pixels.
    const shownRuns = runCommands(await shownCommands(page), { [c.file]: c.bytes });
    assert.deepEqual(shownRuns.runs.map((run) => run.status), [0, 0], JSON.stringify(shownRuns.runs));
    assert.ok(shownRuns.files[c.table].equals(table.bytes), 'the shown command\'s .bas differs from the page\'s');
    assert.equal(firstDifference(canvas, decodeRgbPng(shownRuns.files[pngName])), null);
    assert.deepEqual(problems, []);
  });
}
