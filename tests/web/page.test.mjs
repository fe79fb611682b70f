// The web page in a real browser (Debian's chromium, driven by playwright-core): its frames must
// equal, byte for byte, the raw captures of the native programs run headless, and it must end
// and show its console lines as the programs do; its gallery, its saved PNG and its layout are
// checked as a user meets them.
//
// FACETOR_WEB_PAGE: the page's folder (default build-web/page); FACETOR_NATIVE_BIN: the native
// programs (default build/bin); FACETOR_WEB_SCREENSHOT: where the screenshot of the page at
// 1280x800 goes (default build-web/page-1280x800.png). scripts/web-test runs this.
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import {mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync} from 'node:fs';
import http from 'node:http';
import {tmpdir} from 'node:os';
import path from 'node:path';
import {after, before, describe, test} from 'node:test';
import {fileURLToPath} from 'node:url';

import {chromium} from 'playwright-core';
import {PNG} from 'pngjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const pageDir = path.resolve(process.env.FACETOR_WEB_PAGE || path.join(root, 'build-web/page'));
const nativeBin = path.resolve(process.env.FACETOR_NATIVE_BIN || path.join(root, 'build/bin'));
const dataDir = path.join(root, 'data');
const corpusDir = path.join(root, 'tests/corpus');
const Record = 768 + 64000;
const screenshotPath = path.resolve(process.env.FACETOR_WEB_SCREENSHOT ||
                                    path.join(pageDir, '..', 'page-1280x800.png'));

// The native program's run in data/, headless: its raw capture as a list of frame records, and
// what it wrote.
function nativeRun(program, args, frames) {
  const dir = mkdtempSync(path.join(tmpdir(), 'facetor-web-'));
  const capture = path.join(dir, 'frames.raw');
  let out = '';
  let code = 0;
  try {
    out = execFileSync(path.join(nativeBin, program), args, {
      cwd: dataDir,
      env: {FACETOR_DISPLAY: 'headless', FACETOR_FRAMES: String(frames), FACETOR_CAPTURE: capture},
      stdio: ['ignore', 'pipe', 'pipe'],
      encoding: 'latin1',
    });
  } catch (error) {
    out = error.stdout;
    code = error.status;
  }
  let bytes = Buffer.alloc(0);
  try {
    bytes = readFileSync(capture);
  } catch {
    // no frame was presented
  }
  rmSync(dir, {recursive: true, force: true});
  const records = [];
  for (let at = 0; at + Record <= bytes.length; at += Record)
    records.push(bytes.subarray(at, at + Record));
  return {records, out, code};
}

// The page's files over HTTP, on 127.0.0.1 only.
const types = {'.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css',
               '.wasm': 'application/wasm', '.svg': 'image/svg+xml',
               '.json': 'application/json'};
function serve() {
  const server = http.createServer((request, response) => {
    const name = new URL(request.url, 'http://127.0.0.1').pathname.replace(/^\/$/, '/index.html');
    const file = path.join(pageDir, path.normalize(name));
    if (!file.startsWith(pageDir + path.sep)) return response.writeHead(403).end();
    try {
      const body = readFileSync(file);
      response.writeHead(200, {'Content-Type': types[path.extname(file)] || 'application/octet-stream'});
      response.end(body);
    } catch {
      response.writeHead(404).end();
    }
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// The first chromium on PATH: the test never downloads a browser.
function chromiumPath() {
  for (const name of ['chromium', 'chromium-browser']) {
    try {
      return execFileSync('which', [name], {encoding: 'utf8'}).trim();
    } catch {
      // not this one
    }
  }
  throw new Error('no chromium on PATH (apt-get install chromium)');
}

let server;
let browser;
let base;

before(async () => {
  server = await serve();
  base = `http://127.0.0.1:${server.address().port}/`;
  browser = await chromium.launch({
    executablePath: chromiumPath(),
    // As root (CI) chromium runs only without its sandbox.
    args: process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [],
  });
});

after(async () => {
  await browser?.close();
  server?.close();
});

// A fresh page; with test set, the page starts nothing by itself. It records the page's errors
// and every request that failed or was refused (a missing favicon among them).
async function openPage(test = true, viewport = undefined) {
  const page = await browser.newPage(viewport ? {viewport} : {});
  const errors = [];
  const failed = [];
  page.on('pageerror', (error) => errors.push(error));
  page.on('requestfailed', (request) => failed.push(request.url()));
  page.on('response', (response) => {
    if (response.status() >= 400) failed.push(`${response.status()} ${response.url()}`);
  });
  await page.goto(base + (test ? '?test' : ''));
  page.errors = errors;
  page.failed = failed;
  return page;
}

// A raw capture record (palette, then indices) as the RGBA pixels a screen shows: each 6-bit
// DAC value widened to 8 bits as the screens widen it.
function recordPixels(record) {
  const pixels = Buffer.alloc(64000 * 4);
  for (let i = 0; i < 64000; ++i) {
    const index = record[768 + i];
    for (let c = 0; c < 3; ++c) {
      const dac = record[index * 3 + c];
      pixels[i * 4 + c] = (dac << 2) | (dac >> 4);
    }
    pixels[i * 4 + 3] = 255;
  }
  return pixels;
}

// The canvas's own pixels, RGBA.
async function canvasPixels(page) {
  const text = await page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const data = canvas.getContext('2d').getImageData(0, 0, 320, 200).data;
    let out = '';
    for (let i = 0; i < data.length; i += 0x8000)
      out += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
    return btoa(out);
  });
  return Buffer.from(text, 'base64');
}

// Lets a paced run show a few frames, ends it with a key, and gives its state once it ended.
async function endAfterFrames(page, count) {
  await framesShown(page, count);
  await page.keyboard.press('x');
  await page.waitForFunction(() => window.facetor.state().ended);
  return page.evaluate(() => window.facetor.state());
}

// Waits until the page's run has presented at least count frames.
async function framesShown(page, count) {
  await page.waitForFunction((n) => window.facetor.state().frames >= n, count);
}

// The run's frame count and last frame, read at one moment, with the native record it must equal.
async function compareShownFrame(page, records, label) {
  const {frames, frame} = await page.evaluate(() => ({
    frames: window.facetor.state().frames,
    frame: window.facetor.lastFrame(),
  }));
  assert.ok(frames <= records.length, `${label}: ${frames} frames, more than the native run's`);
  assert.ok(Buffer.from(frame, 'base64').equals(records[frames - 1]),
            `${label}: frame ${frames} differs from the native capture`);
}

// A file the page receives as a user's: its name and bytes.
function userFile(file) {
  return {name: path.basename(file), bytes: [...readFileSync(file)]};
}

describe('the page draws the native frames', () => {
  test('every frame of the demo equals the native capture', async () => {
    const frames = 360;
    const native = nativeRun('facetor_demo', [], frames);
    assert.equal(native.records.length, frames);
    const page = await openPage();
    await page.evaluate(() => window.facetor.start({program: 'demo', unpaced: true}));
    for (let number = 1; number <= frames; ++number) {
      const {shown, frame} = await page.evaluate(() => ({
        shown: window.facetor.runFrames(1),
        frame: window.facetor.lastFrame(),
      }));
      assert.equal(shown, 1, `frame ${number} was not presented`);
      assert.ok(Buffer.from(frame, 'base64').equals(native.records[number - 1]),
                `demo frame ${number} differs from the native capture`);
    }
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test('both viewers on a gallery object equal their native captures', async () => {
    const frames = 120;
    for (const [program, native] of [['gouraud', 'facetor'], ['flat', 'facetor_flat']]) {
      const expected = nativeRun(native, ['knot.xyz'], frames);
      const page = await openPage();
      await page.evaluate((file) => window.facetor.start({
        program: file.program, file: {name: file.name, bytes: new Uint8Array(file.bytes)},
        unpaced: true}), {program, ...userFile(path.join(dataDir, 'knot.xyz'))});
      for (let number = 1; number <= frames; ++number) {
        const frame = await page.evaluate(() => {
          window.facetor.runFrames(1);
          return window.facetor.lastFrame();
        });
        assert.ok(Buffer.from(frame, 'base64').equals(expected.records[number - 1]),
                  `${native} knot frame ${number} differs from the native capture`);
      }
      await page.close();
    }
  });
});

describe('the user opens a file', () => {
  test('the file picker with flat shading runs facetor_flat on it', async () => {
    const native = nativeRun('facetor_flat', ['torus.xyz'], 2000);
    const page = await openPage(false);
    await page.check('input[name="shading"][value="flat"]');
    await page.setInputFiles('#file', path.join(dataDir, 'torus.xyz'));
    await page.waitForFunction(() => window.facetor.state().program === 'flat');
    await framesShown(page, 10);
    await compareShownFrame(page, native.records, 'picked torus.xyz, flat');
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test('a file dropped on the picture runs facetor on it, Gouraud-shaded', async () => {
    const native = nativeRun('facetor', ['star.xyz'], 2000);
    const page = await openPage(false);
    await page.evaluate((file) => {
      const transfer = new DataTransfer();
      transfer.items.add(new File([new Uint8Array(file.bytes)], file.name));
      const canvas = document.getElementById('screen');
      canvas.dispatchEvent(new DragEvent('drop', {dataTransfer: transfer, bubbles: true}));
    }, userFile(path.join(dataDir, 'star.xyz')));
    await page.waitForFunction(() => window.facetor.state().program === 'gouraud');
    await framesShown(page, 10);
    await compareShownFrame(page, native.records, 'dropped star.xyz, Gouraud');
    await page.close();
  });

  test("the loader's messages and stops show as on the console", async () => {
    // Each ends the run during its start-up, with the native program's lines and exit code.
    const cases = [
      ['gouraud', 'no-headers.xyz'],  // this is no object file
      ['flat', 'too-many-faces.xyz'],  // very much polygons
      ['gouraud', 'too-many-points.xyz'],  // very much points (700 is the Gouraud viewer's limit)
      ['flat', 'bad-number.xyz'],  // run-time error 106
      ['gouraud', 'face-number-beyond.xyz'],  // run-time error 201
    ];
    for (const [program, name] of cases) {
      const file = path.join(corpusDir, name);
      const native = program === 'flat' ? 'facetor_flat' : 'facetor';
      const expected = nativeRun(native, [file], 1);
      assert.equal(expected.records.length, 0, `${native} ${name} ends before its first frame`);
      const page = await openPage();
      const state = await page.evaluate(async (file) => {
        await window.facetor.start({
          program: file.program, file: {name: file.name, bytes: new Uint8Array(file.bytes)}});
        return window.facetor.state();
      }, {program, ...userFile(file)});
      assert.equal(state.ended, true, `${native} ${name}`);
      assert.equal(state.exitCode, expected.code, `${native} ${name}`);
      // A stop names its place in the object file, never the file's name, so the lines agree.
      assert.equal(state.console, expected.out, `${native} ${name}`);
      await page.close();
    }
  });
});

describe('a run-time error stop in a pass', () => {
  test('ends the paced run once, with the native line and exit code', async () => {
    const file = path.join(corpusDir, 'near-the-eye.xyz');
    const expected = nativeRun('facetor', [file], 10);
    assert.equal(expected.code, 215);
    const page = await openPage(false);
    await page.setInputFiles('#file', file);
    await page.waitForFunction(() => window.facetor.state().program === 'gouraud');
    await page.waitForFunction(() => window.facetor.state().ended);
    // Later animation frames run nothing: the line stays alone.
    await page.waitForTimeout(200);
    const state = await page.evaluate(() => window.facetor.state());
    assert.equal(state.exitCode, 215);
    assert.equal(state.frames, expected.records.length);
    assert.equal(state.console, expected.out);
    assert.deepEqual(page.errors, []);
    await page.close();
  });
});

describe('a key or a click ends a run', () => {
  test('a key ends the demo and the console shows the credits', async () => {
    const page = await openPage(false);
    await framesShown(page, 5);
    await page.keyboard.press('Space');
    await page.waitForFunction(() => window.facetor.state().ended);
    const state = await page.evaluate(() => window.facetor.state());
    assert.equal(state.exitCode, 0);
    assert.equal(state.console, 'code: QUIRN\npixelkin rulezzz!!\n');
    assert.equal(await page.inputValue('#console'), 'code: QUIRN\npixelkin rulezzz!!\n');
    // No pass runs after the end.
    await page.waitForTimeout(200);
    assert.equal((await page.evaluate(() => window.facetor.state())).frames, state.frames);
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test('a key pending before the first pass still lets one frame show', async () => {
    const page = await openPage();
    await page.evaluate(() => window.facetor.start({program: 'demo', unpaced: true}));
    await page.keyboard.press('x');
    const shown = await page.evaluate(() => window.facetor.runFrames(10));
    assert.equal(shown, 1);
    const state = await page.evaluate(() => window.facetor.state());
    assert.equal(state.ended, true);
    assert.equal(state.console, 'code: QUIRN\npixelkin rulezzz!!\n');
    await page.close();
  });

  test('a click on the picture ends a viewer', async () => {
    const page = await openPage(false);
    await page.setInputFiles('#file', path.join(dataDir, 'cube.xyz'));
    await page.waitForFunction(() => window.facetor.state().program === 'gouraud');
    await framesShown(page, 5);
    await page.click('#screen');
    await page.waitForFunction(() => window.facetor.state().ended);
    assert.equal(await page.inputValue('#console'), 'code: QUIRN\npixelkin rulezzz!!\n');
    await page.close();
  });
});

describe('the page as a product', () => {
  test('the gallery shows every object of data/, in facetor and in facetor_flat', async () => {
    const objects = readdirSync(dataDir).filter((name) => name.endsWith('.xyz')).sort();
    const page = await openPage();
    await page.waitForSelector('#gallery button');
    const listed = await page.$$eval('#gallery button', (buttons) =>
      buttons.map((button) => button.dataset.object).sort());
    assert.deepEqual(listed, objects);
    for (const [shading, native] of [['gouraud', 'facetor'], ['flat', 'facetor_flat']]) {
      // A change of shading runs the object chosen last again, here a different one.
      await page.check(`input[name="shading"][value="${shading}"]`);
      for (const object of objects) {
        const label = `gallery ${object} in ${native}`;
        await page.click(`#gallery button[data-object="${object}"]`);
        await page.waitForFunction(
            ([program, name]) => {
              const state = window.facetor.state();
              return state.program === program && state.file === name;
            }, [shading, object]);
        const state = await endAfterFrames(page, 3);
        assert.equal(state.exitCode, 0, label);
        assert.equal(state.console, 'code: QUIRN\npixelkin rulezzz!!\n', label);
        // The same number of frames natively: the last ones must agree.
        const expected = nativeRun(native, [object], state.frames);
        assert.equal(expected.records.length, state.frames, label);
        await compareShownFrame(page, expected.records, label);
      }
    }
    assert.deepEqual(page.errors, []);
    assert.deepEqual(page.failed, []);
    await page.close();
  });

  test('the last frame stays, Save PNG saves exactly it, and Run again runs anew', async () => {
    const page = await openPage();
    await page.waitForSelector('#gallery button');
    await page.check('input[name="shading"][value="flat"]');
    await page.click('#gallery button[data-object="knot.xyz"]');
    await page.waitForFunction(() => window.facetor.state().file === 'knot.xyz');
    const state = await endAfterFrames(page, 20);
    const native = nativeRun('facetor_flat', ['knot.xyz'], state.frames);
    const frame = native.records[state.frames - 1];
    assert.ok((await canvasPixels(page)).equals(recordPixels(frame)),
              'the picture after the end is not the last frame');
    assert.equal(await page.isVisible('#again'), true);

    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#save')]);
    assert.equal(download.suggestedFilename(),
                 `facetor_flat-${String(state.frames).padStart(4, '0')}.png`);
    const png = PNG.sync.read(readFileSync(await download.path()));
    assert.equal(png.width, 320);
    assert.equal(png.height, 200);
    assert.equal(png.colorType, 3, 'the PNG is indexed, in the frame\'s palette');
    assert.ok(png.data.equals(recordPixels(frame)), 'the saved PNG differs from the native frame');

    await page.click('#again');
    await page.waitForFunction(() => {
      const now = window.facetor.state();
      return !now.ended && now.program === 'flat' && now.file === 'knot.xyz' && now.frames >= 1;
    });
    assert.equal(await page.isVisible('#again'), false);
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test('a dropped file that is no object file tells how to convert a mesh', async () => {
    const dir = mkdtempSync(path.join(tmpdir(), 'facetor-web-'));
    const mesh = path.join(dir, 'model.stl');
    writeFileSync(mesh, 'solid model\n  facet normal 0 0 1\n    outer loop\n' +
                  '      vertex 0 0 0\n      vertex 1 0 0\n      vertex 0 1 0\n' +
                  '    endloop\n  endfacet\nendsolid model\n');
    const expected = nativeRun('facetor', [mesh], 1);
    const file = userFile(mesh);
    rmSync(dir, {recursive: true, force: true});
    assert.equal(expected.out, 'this is no object file\n');
    const page = await openPage();
    await page.evaluate((file) => {
      const transfer = new DataTransfer();
      transfer.items.add(new File([new Uint8Array(file.bytes)], file.name));
      const canvas = document.getElementById('screen');
      canvas.dispatchEvent(new DragEvent('drop', {dataTransfer: transfer, bubbles: true}));
    }, file);
    await page.waitForFunction(() => window.facetor.state().ended);
    const state = await page.evaluate(() => window.facetor.state());
    assert.equal(state.console, expected.out);
    assert.equal(state.exitCode, expected.code);
    const status = await page.textContent('#status');
    assert.match(status, /facetor_tool convert turns OBJ, STL and other meshes into object files/);
    await page.close();
  });

  test('at 1280x800 the words, the keys and the console are in view beside the picture',
       async () => {
    const page = await openPage(false, {width: 1280, height: 800});
    await framesShown(page, 30);
    assert.match(await page.title(), /Facetor/);
    assert.equal(await page.textContent('h1'), 'Facetor');
    assert.match(await page.textContent('#about'), /software 3D engine/);
    assert.match(await page.textContent('#about'), /Source: the facetor repository/);
    assert.match(await page.textContent('#keys'), /any key, or a click on the picture/);
    for (const selector of ['#screen', '#console', '#keys', '#gallery', '#save']) {
      const box = await page.locator(selector).boundingBox();
      assert.ok(box && box.x >= 0 && box.y >= 0 && box.x + box.width <= 1280 &&
                box.y + box.height <= 800, `${selector} is not in view: ${JSON.stringify(box)}`);
    }
    const screen = await page.locator('#screen').boundingBox();
    assert.ok(Math.abs(screen.width / screen.height - 4 / 3) < 0.01, 'the picture is not 4:3');
    // Ended, with the last frame, the credits in the console and the button to run again.
    await page.keyboard.press('x');
    await page.waitForFunction(() => window.facetor.state().ended);
    assert.equal(await page.inputValue('#console'), 'code: QUIRN\npixelkin rulezzz!!\n');
    assert.equal(await page.isVisible('#again'), true);
    await page.screenshot({path: screenshotPath});
    console.log(`# the page at 1280x800: ${screenshotPath}`);
    assert.deepEqual(page.errors, []);
    assert.deepEqual(page.failed, [], 'requests failed (a favicon?)');
    await page.close();
  });
});
