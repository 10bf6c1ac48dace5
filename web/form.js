// The page's fields, read as the command line's options (text, an empty
// field for an option not given), and the command line the converter read.

const byId = (id) => document.getElementById(id);

export const form = {
  file: byId('file'),
  kindFields: byId('kind-fields'),
  fontFields: byId('font-fields'),
  pictureFields: byId('picture-fields'),
  nameField: byId('name-field'),
  textField: byId('text-field'),
  size: byId('size'),
  face: byId('face'),
  background: byId('background'),
  dither: byId('dither'),
  name: byId('name'),
  scale: byId('scale'),
  text: byId('text'),
  commandLine: byId('command-line'),
};

export function chosenKind() {
  return document.querySelector('input[name="kind"]:checked').value;
}

export function setKind(kind) {
  for (const radio of document.querySelectorAll('input[name="kind"]')) radio.checked = radio.value === kind;
}

export function fontFields() {
  return { size: form.size.value.trim(), face: form.face.value.trim(), name: form.name.value.trim() };
}

// The colour field gives #rrggbb; --background takes RRGGBB.
export function pictureFields() {
  return {
    background: form.background.value.replace('#', '').toUpperCase(),
    dither: form.dither.checked,
    name: form.name.value.trim(),
  };
}

// --text is the line as typed: spaces count. It draws a font's line: for a
// picture (whose field is hidden) none is given, whatever the field holds.
export function previewFields(kind) {
  return { scale: form.scale.value.trim(), text: kind === 'picture' ? '' : form.text.value };
}

// Shows the fields that apply to `kind` ('font', 'picture' or 'table');
// `bff`: a BFF font, which has no size or face.
export function showFieldsFor(kind, bff) {
  form.kindFields.disabled = kind === 'table';
  form.fontFields.hidden = kind !== 'font';
  form.size.disabled = bff;
  form.face.disabled = bff;
  form.pictureFields.hidden = kind !== 'picture';
  form.nameField.hidden = kind === 'table';
  form.textField.hidden = kind === 'picture';
}

// A word as a POSIX shell reads it.
function quoted(word) {
  return /^[A-Za-z0-9._\/=+-]+$/.test(word) ? word : `'${word.replaceAll("'", "'\\''")}'`;
}

// The commands that make the same table and draw the same preview: each a
// list of the arguments the converter read (none for a step not taken).
export function showCommandLine(commands) {
  form.commandLine.textContent = commands
    .filter((words) => words.length > 0)
    .map((words) => ['basconst', ...words].map(quoted).join(' '))
    .join('\n');
}
