// Shows the converter's preview: its pixels, already at the chosen scale,
// put on the canvas one for one (the CSS keeps them square and crisp).

// The scale the page suggests for a picture of width x height pixels: large
// enough for a small picture to be seen (up to 8), 1 for a large one.
export function suggestedPictureScale(width, height) {
  const side = Math.max(width, height, 1);
  return Math.min(8, Math.max(1, Math.floor(384 / side)));
}

export function drawPreview(canvas, preview, description) {
  canvas.width = preview.width;
  canvas.height = preview.height;
  if (preview.width > 0 && preview.height > 0) {
    const pixels = new ImageData(preview.pixels, preview.width, preview.height);
    canvas.getContext('2d').putImageData(pixels, 0, 0);
  }
  canvas.setAttribute('aria-label', description);
  canvas.parentElement.hidden = false;
}

export function clearPreview(canvas) {
  canvas.width = 0;
  canvas.height = 0;
  canvas.setAttribute('aria-label', 'No preview');
  canvas.parentElement.hidden = true;
}
