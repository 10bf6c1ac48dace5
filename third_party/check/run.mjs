// Runs the WebAssembly build of the check under node as a web page would
// load it: the ES module's factory gets the .wasm bytes (no fetch), and the
// font arrives as bytes.
//   node run.mjs third_party_check.mjs FONT [PNG]
import { readFileSync, writeFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { pathToFileURL } from 'node:url';

const [modulePath, fontPath, pngPath] = process.argv.slice(2);
const { default: createCheck } = await import(pathToFileURL(resolve(modulePath)).href);
const wasmBinary = readFileSync(modulePath.replace(/\.mjs$/, '.wasm'));
const instance = await createCheck({ wasmBinary });
const result = instance.check(new Uint8Array(readFileSync(fontPath)));
if (result.error !== undefined) {
  console.error(`check failed: ${result.error}`);
  process.exit(1);
}
process.stdout.write(result.report);
if (pngPath) writeFileSync(pngPath, result.png);
