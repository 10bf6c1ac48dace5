// The page: a file in, the converter's table, report and preview out. Each
// change of a field converts again (or only draws again, for the preview's
// fields), a moment after the last keystroke.
import { call, ConverterFailure, isBffName, loadConverter } from './converter.js';
import { fileKind, suggestedSize } from './files.js';
import {
  chosenKind, fontFields, form, pictureFields, previewFields, setKind, showCommandLine, showFieldsFor,
  showGeometryBound,
} from './form.js';
import { clearPreview, drawPreview, suggestedPictureScale } from './preview.js';

const byId = (id) => document.getElementById(id);
const view = {
  fileName: byId('file-name'),
  error: byId('error'),
  notes: byId('notes'),
  warnings: byId('warnings'),
  downloadTable: byId('download-table'),
  downloadBff: byId('download-bff'),
  copyTable: byId('copy-table'),
  copyStatus: byId('copy-status'),
  tableText: byId('table-text'),
  canvas: byId('preview'),
  previewError: byId('preview-error'),
  previewNotes: byId('preview-notes'),
  previewWarnings: byId('preview-warnings'),
  status: byId('status'),
};

// The table's text shown on the page: its beginning, for a large picture's
// table runs to megabytes (the downloads and the copy hold all of it).
const shownTextBytes = 64 * 1024;
const typingDelay = 150;

let converter = null; // what loadConverter tells: version, fontPreviewScale, geometryMaxPixels
const state = {
  file: null, // { name, bytes }
  kind: 'font', // 'font', 'picture' or 'table'
  conversion: null, // the converter's last result
  pictureScaleChosen: false, // the picture's scale is set, by the page or the user
  scaleTyped: false, // set by the user: the page no longer suggests one
};

// The status line, a live region: changed only when its words change, so
// that a screen reader does not hear the same line after every keystroke.
function say(status) {
  if (view.status.textContent !== status) view.status.textContent = status;
}

function showLines(list, lines) {
  list.replaceChildren(...lines.map((line) => {
    const item = document.createElement('li');
    item.textContent = line;
    return item;
  }));
}

function showReport(report, error, notes, warnings) {
  error.textContent = report.error;
  showLines(notes, report.notes);
  showLines(warnings, report.warnings);
}

function isBff() {
  return state.kind === 'font' && state.file !== null && isBffName(state.file.name);
}

function showConversion(conversion) {
  showReport(conversion, view.error, view.notes, view.warnings);
  const made = conversion.ok && state.kind !== 'table';
  view.downloadTable.disabled = !made;
  view.downloadTable.textContent = made ? `Download ${conversion.tableName}` : 'Download .bas';
  view.downloadBff.hidden = !(made && state.kind === 'font' && !isBff());
  view.downloadBff.disabled = view.downloadBff.hidden;
  view.downloadBff.textContent = `Download ${conversion.bffName}`;
  view.copyTable.disabled = !conversion.ok;
  view.copyStatus.textContent = '';
  const shown = conversion.ok ? conversion.table.subarray(0, shownTextBytes) : new Uint8Array();
  view.tableText.textContent = new TextDecoder().decode(shown) +
    (conversion.ok && conversion.table.length > shownTextBytes ? '\n…' : '');
  form.name.placeholder = conversion.constant ?? '';
}

async function convert() {
  const { name, bytes } = state.file;
  if (state.kind === 'table') {
    // A table given: nothing to make, only to draw.
    state.conversion = { ok: true, notes: [], warnings: [], error: '', table: bytes, tableName: name };
  } else if (state.kind === 'font') {
    state.conversion = await call('convertFont', name, bytes, name, fontFields());
  } else {
    state.conversion = await call('convertPicture', name, bytes, name, pictureFields());
  }
  showConversion(state.conversion);
}

// Gives what the converter drew, or null when there is no table to draw.
async function preview() {
  const conversion = state.conversion;
  const empty = { error: '', notes: [], warnings: [] };
  if (!conversion.ok) {
    clearPreview(view.canvas);
    showReport(empty, view.previewError, view.previewNotes, view.previewWarnings);
    return null;
  }
  const table = conversion.tableName;
  let drawn = await call('previewTable', table, conversion.table, table, previewFields(state.kind));
  if (drawn.ok && state.kind === 'picture' && !state.pictureScaleChosen) {
    // Drawn at scale 1 first: now the page knows how large the picture is.
    state.pictureScaleChosen = true;
    const scale = suggestedPictureScale(drawn.width, drawn.height);
    form.scale.value = String(scale);
    if (scale !== 1) drawn = await call('previewTable', table, conversion.table, table, previewFields(state.kind));
  }
  if (drawn.ok) {
    drawPreview(view.canvas, drawn, `What the device draws, ${drawn.width} x ${drawn.height} pixels`);
  } else {
    clearPreview(view.canvas);
  }
  showReport(drawn, view.previewError, view.previewNotes, view.previewWarnings);
  return drawn;
}

// Work waiting to run: 'convert' (then draw) or 'preview' (draw only).
// body[data-pending] is 1 until the page shows the result of every change.
let waiting = null;
let timer = null;

function schedule(work, delay) {
  if (!state.file || !converter) return;
  waiting = work === 'convert' || waiting === 'convert' ? 'convert' : 'preview';
  document.body.dataset.pending = '1';
  clearTimeout(timer);
  timer = setTimeout(run, delay);
}

async function run() {
  const work = waiting;
  waiting = null;
  timer = null;
  try {
    if (work === 'convert') await convert();
    const drawn = await preview();
    // A table given was not made: only drawn.
    const made = state.kind === 'table' ? [] : state.conversion.arguments;
    showCommandLine([made, drawn?.arguments ?? []]);
    say(`basconst ${converter.version}: ${state.file.name} done.`);
  } catch (failure) {
    if (failure instanceof ConverterFailure) {
      failed(`The converter could not be started again: ${failure.message}`);
    } else {
      // Not the converter's refusal (that is a result), a fault of the page:
      // said so, and the next change tries again.
      say(`The page failed: ${failure.message}`);
    }
  }
  if (timer === null) {
    performance.mark('basconst-shown');
    document.body.dataset.pending = '0';
  }
}

// The converter cannot run (its module could not be loaded, or no instance
// of it made): said so, and nothing more is tried.
function failed(message) {
  converter = null;
  clearTimeout(timer);
  timer = null;
  waiting = null;
  view.error.textContent = message;
  say('Not ready.');
  document.body.dataset.state = 'failed';
}

// Files chosen so far: a file read after a later one was chosen is dropped.
let filesChosen = 0;

async function takeFile(file) {
  if (!file || !converter) return;
  performance.mark('basconst-file');
  document.body.dataset.pending = '1';
  const chosen = ++filesChosen;
  let bytes;
  try {
    bytes = new Uint8Array(await file.arrayBuffer());
  } catch {
    if (chosen === filesChosen) unreadable(file.name);
    return;
  }
  if (chosen !== filesChosen || !converter) return;
  state.file = { name: file.name, bytes };
  state.kind = fileKind(file.name, bytes);
  state.pictureScaleChosen = false;
  state.scaleTyped = false;
  if (state.kind !== 'table') setKind(state.kind);
  view.fileName.textContent = file.name;
  say('Working…');
  form.size.value = suggestedSize(file.name);
  form.face.value = '';
  form.name.value = '';
  form.scale.value = state.kind === 'font' ? String(converter.fontPreviewScale) : '';
  form.scale.placeholder = state.kind === 'table' ? 'as the table needs' : '';
  showFieldsFor(state.kind, isBff());
  schedule('convert', 0);
}

// A file the browser could not read, said as the command line says it of
// one; nothing of the file before is left to download, draw or convert.
function unreadable(name) {
  clearTimeout(timer);
  timer = null;
  waiting = null;
  state.file = null;
  view.fileName.textContent = name;
  showConversion({ ok: false, notes: [], warnings: [], error: `basconst: ${name}: cannot read it` });
  state.conversion = null;
  clearPreview(view.canvas);
  showReport({ error: '', notes: [], warnings: [] }, view.previewError, view.previewNotes, view.previewWarnings);
  showCommandLine([]);
  say('Nothing converted.');
  document.body.dataset.pending = '0';
}

function download(bytes, name) {
  const url = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 10_000);
}

// The clipboard API needs a secure page (https or this computer); elsewhere
// the older way, through a selection.
async function copyText(text) {
  try {
    await navigator.clipboard.writeText(text);
    return true;
  } catch {
    const area = document.createElement('textarea');
    area.value = text;
    area.setAttribute('readonly', '');
    area.style.position = 'fixed';
    area.style.opacity = '0';
    document.body.append(area);
    area.select();
    const copied = document.execCommand('copy');
    area.remove();
    return copied;
  }
}

function wire() {
  form.file.addEventListener('change', () => takeFile(form.file.files[0]));
  // Dropped anywhere on the page.
  document.addEventListener('dragover', (event) => {
    event.preventDefault();
    document.body.classList.add('dragging');
  });
  document.addEventListener('dragleave', (event) => {
    if (event.relatedTarget === null) document.body.classList.remove('dragging');
  });
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    document.body.classList.remove('dragging');
    takeFile(event.dataTransfer.files[0]);
  });

  for (const radio of document.querySelectorAll('input[name="kind"]')) {
    radio.addEventListener('change', () => {
      state.kind = chosenKind();
      state.pictureScaleChosen = false;
      state.scaleTyped = false;
      form.scale.value = state.kind === 'font' ? String(converter.fontPreviewScale) : '';
      showFieldsFor(state.kind, isBff());
      schedule('convert', 0);
    });
  }
  for (const field of [form.size, form.face, form.name]) {
    field.addEventListener('input', () => schedule('convert', typingDelay));
  }
  for (const field of [form.background, form.dither]) {
    field.addEventListener('input', () => schedule('convert', 0));
    field.addEventListener('change', () => schedule('convert', 0));
  }
  // A picture turned or resized has another size: unless the user chose a
  // scale, the page suggests one for the new size.
  const resized = (delay) => () => {
    if (!state.scaleTyped) {
      // Drawn at scale 1 first, as a new picture is.
      state.pictureScaleChosen = false;
      form.scale.value = '';
    }
    schedule('convert', delay);
  };
  for (const field of [form.boxWidth, form.boxHeight]) field.addEventListener('input', resized(typingDelay));
  for (const field of [form.rotate, form.flip, form.fit, form.filter]) field.addEventListener('change', resized(0));
  form.scale.addEventListener('input', () => {
    state.pictureScaleChosen = true;
    state.scaleTyped = true;
    schedule('preview', typingDelay);
  });
  form.text.addEventListener('input', () => schedule('preview', typingDelay));

  view.downloadTable.addEventListener('click', () => download(state.conversion.table, state.conversion.tableName));
  view.downloadBff.addEventListener('click', () => download(state.conversion.bff, state.conversion.bffName));
  view.copyTable.addEventListener('click', async () => {
    const copied = await copyText(new TextDecoder().decode(state.conversion.table));
    view.copyStatus.textContent = copied ? 'Copied.' : 'The browser refused to copy: select the text instead.';
  });
}

async function main() {
  wire();
  try {
    converter = await loadConverter();
  } catch (failure) {
    failed(`The converter could not be loaded: ${failure.message}`);
    return;
  }
  showGeometryBound(converter.geometryMaxPixels);
  say(`basconst ${converter.version}: ready.`);
  performance.mark('basconst-ready');
  document.body.dataset.state = 'ready';
  // A file chosen before the module was ready.
  if (form.file.files.length > 0) takeFile(form.file.files[0]);
}

main();
