// The native command line, which the page must match byte for byte: the
// program named by BASCONST (default: the native build's build/basconst).
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const program = process.env.BASCONST ? path.resolve(process.env.BASCONST) : path.join(root, 'build/basconst');

// Runs basconst with `args` in a fresh folder holding `files` ({ name: bytes }).
// Gives its exit status, its standard error as lines, and every file in the
// folder afterwards ({ name: bytes }, the inputs included).
export function runCli(args, files = {}) {
  const { runs: [run], files: written } = runCommands([['basconst', ...args]], files);
  return { ...run, files: written };
}

// Runs each command (its words, the first one `basconst`) in turn in one
// fresh folder holding `files`. Gives each one's exit status and standard
// error as lines, and every file in the folder afterwards.
export function runCommands(commands, files = {}) {
  const folder = mkdtempSync(path.join(tmpdir(), 'basconst-web-cli-'));
  try {
    for (const [name, bytes] of Object.entries(files)) writeFileSync(path.join(folder, name), bytes);
    const runs = commands.map(([command, ...args]) => {
      if (command !== 'basconst') throw new Error(`not a basconst command: ${command}`);
      const run = spawnSync(program, args, { cwd: folder, maxBuffer: 1 << 28 });
      if (run.error) throw new Error(`cannot run ${program} (set BASCONST): ${run.error.message}`);
      return { status: run.status, stderr: run.stderr.toString('utf8').split('\n').filter((line) => line !== '') };
    });
    const written = {};
    for (const name of readdirSync(folder)) written[name] = readFileSync(path.join(folder, name));
    return { runs, files: written };
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

// The JPEG, GIF and WebP pictures the tests convert ({ name: bytes }), made
// by make_web_test_pictures, which the native build puts beside the program.
export function testPictures() {
  const folder = mkdtempSync(path.join(tmpdir(), 'basconst-web-pictures-'));
  try {
    const maker = path.join(path.dirname(program), 'make_web_test_pictures');
    const run = spawnSync(maker, [folder]);
    if (run.error || run.status !== 0) {
      throw new Error(`cannot make the test pictures with ${maker}: ${run.error?.message ?? run.stderr.toString()}`);
    }
    const pictures = {};
    for (const name of readdirSync(folder)) pictures[name] = readFileSync(path.join(folder, name));
    return pictures;
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}
