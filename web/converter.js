// The converter: the basconst library compiled to WebAssembly (basconst.js
// and basconst.wasm, made by `make web`). Everything the page shows comes
// from here.
import createBasconst from './basconst.js';

let compiled = null; // the compiled module, kept to start a fresh instance without the network
let instance = null;

async function start() {
  instance = await createBasconst({
    instantiateWasm(imports, receive) {
      WebAssembly.instantiate(compiled, imports).then((made) => receive(made, compiled));
      return {};
    },
  });
}

// Fetches and compiles the module, once.
// A host that sends the .wasm under another type than application/wasm
// gets the slower way.
export async function loadConverter() {
  const url = new URL('basconst.wasm', import.meta.url);
  try {
    compiled = await WebAssembly.compileStreaming(fetch(url));
  } catch {
    const response = await fetch(url);
    if (!response.ok) throw new Error(`cannot load ${url}: ${response.status} ${response.statusText}`);
    compiled = await WebAssembly.compile(await response.arrayBuffer());
  }
  await start();
  return { version: instance.version, fontPreviewScale: instance.fontPreviewScale };
}

// Calls the converter's `name`. Should the module itself fail (it cannot
// recover from a trap), a fresh instance takes over for the next call, and
// the failure comes back as { ok: false, error }.
export async function call(name, file, ...args) {
  try {
    return instance[name](...args);
  } catch (failure) {
    await start();
    return {
      ok: false,
      notes: [],
      warnings: [],
      error: `basconst: ${file}: the converter stopped (${failure instanceof Error ? failure.message : failure})`,
    };
  }
}

export function isBffName(name) {
  return instance.isBffName(name);
}
