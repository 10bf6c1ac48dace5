// What a dropped file is taken for: only the page's first guess, which the
// user can change (font or picture). The converter itself decides what the
// bytes are, and says so in its messages.

const pictureExtensions = new Set(['png', 'bmp', 'dib', 'jpg', 'jpeg', 'jpe', 'jfif', 'gif', 'webp']);
// Fonts drawn at a pixel size: the page suggests 12 px for them.
const scalableExtensions = new Set(['ttf', 'otf', 'ttc', 'otc', 'woff', 'pfa', 'pfb', 'cff', 't42']);

function extension(name) {
  const dot = name.lastIndexOf('.');
  return dot < 0 ? '' : name.slice(dot + 1).toLowerCase();
}

function startsWith(bytes, text) {
  if (bytes.length < text.length) return false;
  for (let i = 0; i < text.length; i++) {
    if (bytes[i] !== text.charCodeAt(i)) return false;
  }
  return true;
}

// The first bytes by which --image knows its pictures: PNG, BMP, JPEG, GIF,
// WebP.
function isPicture(bytes) {
  const webp = startsWith(bytes, 'RIFF') && startsWith(bytes.subarray(8), 'WEBP');
  return startsWith(bytes, '\x89PNG') || startsWith(bytes, 'BM') || startsWith(bytes, '\xFF\xD8\xFF') ||
    startsWith(bytes, 'GIF87a') || startsWith(bytes, 'GIF89a') || webp;
}

// 'font', 'picture' or 'table' (a .bas table, to preview), from the name and
// failing that from the first bytes.
export function fileKind(name, bytes) {
  const ext = extension(name);
  if (pictureExtensions.has(ext)) return 'picture';
  if (ext === 'bas') return 'table';
  if (ext !== '' && ext !== 'bin' && ext !== 'dat') return 'font';
  if (isPicture(bytes)) return 'picture';
  if (startsWith(bytes, '// KL_UNIT2') || startsWith(bytes, '\nconstant')) return 'table';
  return 'font';
}

// The pixel size the page suggests: 12 for a scalable font, none (the first
// strike of a bitmap font; BFF fonts have no size) otherwise.
export function suggestedSize(name) {
  return scalableExtensions.has(extension(name)) ? '12' : '';
}

