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
  rotate: byId('rotate'),
  flip: byId('flip'),
  boxWidth: byId('box-width'),
  boxHeight: byId('box-height'),
  fit: byId('fit'),
  filter: byId('filter'),
  geometryMaxPixels: byId('geometry-max-pixels'),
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

// The colour field gives #rrggbb; --background takes RRGGBB. The box's
// sides make --resize (the converter puts them together); --fit and
// --filter are given only where the command line takes them, so a choice
// kept in a field the box does not use yet is no usage error.
export function pictureFields() {
  showGeometryFields();
  return {
    background: form.background.value.replace('#', '').toUpperCase(),
    dither: form.dither.checked,
    name: form.name.value.trim(),
    width: form.boxWidth.value.trim(),
    height: form.boxHeight.value.trim(),
    fit: form.fit.disabled ? '' : form.fit.value,
    filter: form.filter.disabled ? '' : form.filter.value,
    rotate: form.rotate.value,
    flip: form.flip.value,
  };
}

// --fit says how both sides are filled; --filter how the picture is scaled
// to them: each means nothing without them.
function showGeometryFields() {
  const given = (field) => field.value.trim() !== '';
  form.fit.disabled = !(given(form.boxWidth) && given(form.boxHeight));
  form.filter.disabled = !(given(form.boxWidth) || given(form.boxHeight));
}

// The page's bound on pictures it turns or resizes, as the converter has it.
export function showGeometryBound(pixels) {
  form.geometryMaxPixels.textContent = pixels.toLocaleString('en-US');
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
  showGeometryFields();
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
