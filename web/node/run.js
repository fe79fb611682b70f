#!/usr/bin/env node
// Runs facetor, facetor_flat or facetor_demo as its WebAssembly module under node, as the
// native program runs: the same command line, the environment (FACETOR_DISPLAY=headless,
// FACETOR_FRAMES, FACETOR_CAPTURE=PATH.raw), the files of the machine, the output and the exit
// code. The modules lie beside this file.
//
//   node build-web/node/run.js PROGRAM [ARGUMENT]
//
// PROGRAM is the program's name or any path ending in it (build/bin/facetor), so that this
// runner can stand before a native program's path, as the tests' FACETOR_PROGRAM_LAUNCHER.
'use strict';
const fs = require('fs');
const path = require('path');

const programs = ['facetor', 'facetor_flat', 'facetor_demo'];
const [program, ...args] = process.argv.slice(2);
const name = program === undefined ? '' : path.basename(program);
if (!programs.includes(name)) {
  process.stderr.write(`usage: node run.js ${programs.join('|')} [ARGUMENT]\n`);
  process.exit(2);
}

// Whether standard input has data or is at its end, for the headless screen's key test, as
// poll() tells a native program: a pipe or a terminal is asked through a non-blocking descriptor
// of its own, which takes the byte it finds; a file or /dev/null is always readable.
let input;
function inputReadable() {
  if (input === undefined) {
    input = null;
    try {
      const stat = fs.fstatSync(0);
      if (stat.isFIFO() || stat.isSocket() || require('tty').isatty(0)) {
        input = fs.openSync('/proc/self/fd/0', fs.constants.O_RDONLY | fs.constants.O_NONBLOCK);
      }
    } catch {
      // Closed, or not to be opened again: readable, as poll() says of a closed descriptor.
    }
  }
  if (input === null) return 1;
  try {
    fs.readSync(input, Buffer.alloc(1), 0, 1, null);
    return 1;  // a byte, or the end of the input
  } catch (error) {
    return error.code === 'EAGAIN' ? 0 : 1;
  }
}

// The module's file system drops O_NONBLOCK, with which the loader opens an object file so that
// a FIFO nobody writes into does not keep it waiting, and reads every file at a position, which
// a FIFO has not: a FIFO is opened non-blocking here and read from where it stands, waiting for
// its data as a blocking read would.
const fifos = new Set();
const openSync = fs.openSync;
fs.openSync = (file, flags, mode) => {
  let fifo = false;
  try {
    fifo = fs.statSync(file).isFIFO();
  } catch {
    // Opening it reports the error.
  }
  const fd = openSync(file, fifo ? flags | fs.constants.O_NONBLOCK : flags, mode);
  if (fifo) fifos.add(fd);
  return fd;
};
const closeSync = fs.closeSync;
fs.closeSync = (fd) => {
  fifos.delete(fd);
  return closeSync(fd);
};
const readSync = fs.readSync;
const pause = new Int32Array(new SharedArrayBuffer(4));
fs.readSync = (fd, buffer, offset, length, position) => {
  if (!fifos.has(fd)) return readSync(fd, buffer, offset, length, position);
  for (;;) {
    try {
      return readSync(fd, buffer, offset, length, null);
    } catch (error) {
      if (error.code !== 'EAGAIN') throw error;
      Atomics.wait(pause, 0, 0, 1);  // a writer is there, its data not yet
    }
  }
};

require(path.join(__dirname, `${name}.js`))({
  arguments: args,
  thisProgram: program,
  // Given, not fetched: the module would take node's fetch for a browser's and fail on a path.
  wasmBinary: fs.readFileSync(path.join(__dirname, `${name}.wasm`)),
  // The module's getenv sees the module's own environment: it gets this process's.
  preRun: [(module) => Object.assign(module.ENV, process.env)],
  facetorInputReadable: inputReadable,
}).catch((error) => {
  process.stderr.write(`${name}: ${error}\n`);
  process.exit(1);
});
