// The converter: the basconst library compiled to WebAssembly (basconst.js
// and basconst.wasm, made by `make web`). Everything the page shows comes
// from here.
import createBasconst from './basconst.js';

let compiled = null; // the compiled module, kept to start a fresh instance without the network
let instance = null; // none while one starts

// The compiled module made into an instance, or no instance can be made:
// thrown as a ConverterFailure (createBasconst itself would wait for ever).
export class ConverterFailure extends Error {}

async function start() {
  instance = null;
  let refuse;
  const refused = new Promise((_, reject) => {
    refuse = reject;
  });
  try {
    instance = await Promise.race([
      createBasconst({
        instantiateWasm(imports, receive) {
          WebAssembly.instantiate(compiled, imports).then((made) => receive(made, compiled)).catch(refuse);
          return {};
        },
      }),
      refused,
    ]);
  } catch (failure) {
    throw new ConverterFailure(failure instanceof Error ? failure.message : String(failure));
  }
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
  return {
    version: instance.version,
    fontPreviewScale: instance.fontPreviewScale,
    geometryMaxPixels: instance.geometryMaxPixels,
  };
}

// Calls the converter's `name`. Should the module itself fail (it cannot
// recover from a trap), a fresh instance takes over for the next call, and
// the failure comes back as { ok: false, error }; a ConverterFailure when
// none can be made.
export async function call(name, file, ...args) {
  try {
    return instance[name](...args);
  } catch (failure) {
    await start();
    return {
      ok: false,
      notes: [],
      warnings: [],
      arguments: [],
      // A C++ exception that escaped reaches JavaScript as a bare number,
      // which would tell the user nothing.
      error: `basconst: ${file}: the converter stopped${failure instanceof Error ? ` (${failure.message})` : ''}`,
    };
  }
}

// False while a fresh instance starts: the conversion that follows waits for
// it, and says what the file is.
export function isBffName(name) {
  return instance !== null && instance.isBffName(name);
}
