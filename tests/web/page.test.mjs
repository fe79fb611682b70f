// The web page in a real browser (Debian's chromium, driven by playwright-core): its frames must
// equal, byte for byte, the raw captures of the native programs run headless, its recorded GIFs
// the native GIF captures, and it must end and show its console lines as the programs do; its
// gallery, its saved PNG, its scaling, its fullscreen and its layout are checked as a user meets
// them.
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

import {GifReader} from 'omggif';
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
// what it wrote; with gif set, its GIF capture instead, as bytes.
function nativeRun(program, args, frames, gif = false) {
  const dir = mkdtempSync(path.join(tmpdir(), 'facetor-web-'));
  const capture = path.join(dir, gif ? 'frames.gif' : 'frames.raw');
  let out = '';
  let errors = '';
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
    errors = error.stderr;
    code = error.status;
  }
  let bytes = Buffer.alloc(0);
  try {
    bytes = readFileSync(capture);
  } catch {
    // no frame was presented
  }
  rmSync(dir, {recursive: true, force: true});
  if (gif) {
    assert.ok(bytes.length > 0, `${program} wrote no GIF capture (a build without it?): ${errors}`);
    return {gif: bytes, out, code};
  }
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

// The picture's 320x200 pixels before scaling, RGBA.
async function canvasPixels(page) {
  return Buffer.from(await page.evaluate(() => window.facetor.picturePixels()), 'base64');
}

// A GIF decoded: its screen, loop count, the aspect byte of its screen descriptor, and each
// frame's RGBA pixels, delay (hundredths) and place.
function decodeGif(bytes) {
  const reader = new GifReader(new Uint8Array(bytes));
  const frames = [];
  for (let i = 0; i < reader.numFrames(); ++i) {
    const info = reader.frameInfo(i);
    const pixels = Buffer.alloc(reader.width * reader.height * 4);
    reader.decodeAndBlitFrameRGBA(i, pixels);
    frames.push({pixels, delay: info.delay, place: [info.x, info.y, info.width, info.height]});
  }
  return {width: reader.width, height: reader.height, loops: reader.loopCount(),
          aspect: bytes[12], frames};
}

// The page's GIF and the native capture's, decoded, must show the same frames for the same
// times, in the same screen, looping as it does.
function assertSameGif(pageGif, nativeGif, label) {
  const shown = decodeGif(pageGif);
  const expected = decodeGif(nativeGif);
  assert.ok(expected.frames.length > 0, `${label}: the native GIF has no frame`);
  for (const key of ['width', 'height', 'loops', 'aspect'])
    assert.equal(shown[key], expected[key], `${label}: ${key}`);
  assert.deepEqual(shown.frames.map((frame) => frame.delay),
                   expected.frames.map((frame) => frame.delay), `${label}: the delays`);
  for (let i = 0; i < expected.frames.length; ++i) {
    assert.deepEqual(shown.frames[i].place, expected.frames[i].place, `${label}: frame ${i}`);
    assert.ok(shown.frames[i].pixels.equals(expected.frames[i].pixels),
              `${label}: GIF frame ${i} differs from the native capture's`);
  }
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

// A frame of stripes: white rows one in four on the left half, white columns one in four on the
// right half, black elsewhere; as a raw capture record.
function stripesRecord() {
  const record = Buffer.alloc(Record);
  record.fill(63, 3, 6);  // palette entry 1: white
  for (let y = 0; y < 200; ++y) {
    for (let x = 0; x < 320; ++x)
      record[768 + y * 320 + x] = (x < 160 ? y % 4 === 0 : x % 4 === 0) ? 1 : 0;
  }
  return record;
}

// Where the brightness along a line of pixels (0..1) crosses level between pixels i - 1 and i,
// in pixels from the line's start, pixel centres at half pixels.
function crossing(line, i, level) {
  return i - 0.5 + (level - line[i - 1]) / (line[i] - line[i - 1]);
}

// The white stripes along a line of pixels: each one's size, from its rising edge to its falling
// edge at half brightness, and how far each edge takes to rise from a tenth to nine tenths. The
// stripes cut by the line's ends are left out.
function stripes(line) {
  const found = [];
  let rising = null;
  for (let i = 1; i < line.length; ++i) {
    const up = line[i - 1] < 0.5 && line[i] >= 0.5;
    const down = line[i - 1] >= 0.5 && line[i] < 0.5;
    if (!up && !down) continue;
    // The edge's span between a tenth and nine tenths, found walking out from the half: dark
    // before it and bright after it when it rises, the other way when it falls.
    const step = up ? 1 : -1;
    let dark = up ? i - 1 : i;
    while (dark - step >= 0 && dark - step < line.length && line[dark] >= 0.1) dark -= step;
    let bright = up ? i : i - 1;
    while (bright + step >= 0 && bright + step < line.length && line[bright] < 0.9) bright += step;
    const rise = Math.abs(crossing(line, up ? bright : bright + 1, 0.9) -
                          crossing(line, up ? dark + 1 : dark, 0.1));
    const at = crossing(line, i, 0.5);
    if (up) {
      rising = {at, rise};
    } else if (rising) {
      found.push({size: at - rising.at, rises: [rising.rise, rise]});
      rising = null;
    }
  }
  return found;
}

// Shows the stripes and measures them on a screenshot: every frame row must be as tall as the
// next and every column as wide, at the picture's size over 200 and 320 to within a third of a
// pixel (nearest-pixel scaling makes some a whole pixel taller), and each edge sharp: after the
// whole factor the smooth step spreads it over less than two pixels (measured from a tenth to
// nine tenths between pixels, under two and a half), where smoothing the frame itself to the
// picture's size would spread it over a whole row.
async function assertEvenRows(page, label) {
  await page.waitForFunction(() => {
    const canvas = document.getElementById('screen');
    const box = canvas.getBoundingClientRect();
    return Math.abs(canvas.width - box.width * devicePixelRatio) <= 1 &&
           Math.abs(canvas.height - box.height * devicePixelRatio) <= 1;
  });
  await page.evaluate((record) => window.facetor.showFrame(record),
                      stripesRecord().toString('base64'));
  const place = await page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const box = canvas.getBoundingClientRect();
    return {x: Math.round(box.x * devicePixelRatio), y: Math.round(box.y * devicePixelRatio),
            width: canvas.width, height: canvas.height};
  });
  assert.ok(Math.abs(place.width / place.height - 4 / 3) < 0.01, `${label}: not 4:3`);
  const shot = PNG.sync.read(await page.screenshot());
  const brightness = (x, y) => shot.data[(y * shot.width + x) * 4 + 1] / 255;
  const column = place.x + Math.round(place.width / 4);
  const down = Array.from({length: place.height}, (_, i) => brightness(column, place.y + i));
  const row = place.y + Math.round(place.height / 2);
  const half = Math.round(place.width / 2);
  const across = Array.from({length: place.width - half},
                            (_, i) => brightness(place.x + half + i, row));
  for (const [line, count, size, what] of [[down, 48, place.height / 200, 'row'],
                                           [across, 38, place.width / 320, 'column']]) {
    const found = stripes(line);
    assert.ok(found.length >= count, `${label}: ${found.length} ${what}s found`);
    for (const [k, stripe] of found.entries()) {
      assert.ok(Math.abs(stripe.size - size) < 1 / 3,
                `${label}: ${what} stripe ${k} is ${stripe.size.toFixed(2)} pixels, not ${size}`);
      for (const rise of stripe.rises)
        assert.ok(rise < 2.5, `${label}: ${what} stripe ${k}'s edge is ${rise.toFixed(2)} wide`);
    }
  }
}

describe('the picture is scaled as the window scales it', () => {
  test('every row equally tall at any page size and pixel ratio', async () => {
    for (const [width, height, ratio] of [[1280, 800, 1], [1111, 777, 1.25], [800, 900, 1],
                                          [1280, 800, 1.5]]) {
      const page = await browser.newPage({viewport: {width, height}, deviceScaleFactor: ratio});
      await page.goto(base + '?test');
      await assertEvenRows(page, `${width}x${height} at ${ratio}`);
      await page.close();
    }
  });

  test('fullscreen by the button, F11 and Esc, the same scaling, the run going on', async () => {
    const page = await openPage(false, {width: 1280, height: 800});
    await framesShown(page, 3);
    const isFull = () => page.evaluate(() => document.fullscreenElement?.id ?? null);
    await page.click('#fullscreen');
    await page.waitForFunction(() => document.fullscreenElement);
    assert.equal(await isFull(), 'picture');
    const screen = await page.locator('#screen').boundingBox();
    // The largest 4:3 of the screen, in its middle.
    assert.ok(Math.abs(screen.height - 800) < 1 && Math.abs(screen.x * 2 + screen.width - 1280) < 1,
              `fullscreen picture at ${JSON.stringify(screen)}`);
    await page.keyboard.press('F11');
    await page.waitForFunction(() => !document.fullscreenElement);
    await page.keyboard.press('F11');
    await page.waitForFunction(() => document.fullscreenElement);
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => !document.fullscreenElement);
    await page.keyboard.press('F11');
    await page.waitForFunction(() => document.fullscreenElement);
    // None of these keys ended the run, which goes on.
    const frames = (await page.evaluate(() => window.facetor.state())).frames;
    await framesShown(page, frames + 3);
    assert.equal((await page.evaluate(() => window.facetor.state())).ended, false);
    // Any other key ends it, fullscreen too, and the picture stays.
    await page.keyboard.press('x');
    await page.waitForFunction(() => window.facetor.state().ended);
    assert.equal(await isFull(), 'picture');
    await assertEvenRows(page, 'fullscreen at 1280x800');
    assert.deepEqual(page.errors, []);
    await page.close();
  });
});

// Ends the page's recording by stop (the button, F9, the end of the run) and gives the GIF it
// offers, with its name.
async function recordedGif(page, stop) {
  const [download] = await Promise.all([page.waitForEvent('download'), stop()]);
  return {name: download.suggestedFilename(), bytes: readFileSync(await download.path())};
}

describe('Record GIF records what the page shows', () => {
  test('the demo and a viewer as the native GIF capture writes the same frames', async () => {
    // 140 frames end with one that comes too soon after the one before: the capture puts it in
    // at its end. hex-and-signs.xyz shows some frames twice in a row, which lengthen the first.
    const cases = [
      {program: 'demo', native: 'facetor_demo', args: [], frames: 140, key: false},
      {program: 'gouraud', native: 'facetor', file: path.join(corpusDir, 'hex-and-signs.xyz'),
       frames: 100, key: true},
    ];
    for (const c of cases) {
      const args = c.file ? [c.file] : c.args;
      const native = nativeRun(c.native, args, c.frames, true);
      const page = await openPage();
      await page.evaluate(({program, file}) => window.facetor.start({
        program, unpaced: true, file: file && {name: file.name, bytes: new Uint8Array(file.bytes)},
      }), {program: c.program, file: c.file && userFile(c.file)});
      // Started by the button or by F9, before the first frame, as the native capture is.
      if (c.key) {
        await page.keyboard.press('F9');
      } else {
        await page.click('#record');
      }
      await page.waitForFunction(() => window.facetor.state().recording);
      assert.equal(await page.evaluate((n) => window.facetor.runFrames(n), c.frames), c.frames);
      const gif = await recordedGif(
          page, () => (c.key ? page.keyboard.press('F9') : page.click('#record')));
      assert.equal(gif.name, `${c.native}-0001.gif`);
      assertSameGif(gif.bytes, native.gif, `${c.native} ${args.join(' ')}`);
      const state = await page.evaluate(() => window.facetor.state());
      assert.equal(state.recording, false);
      assert.equal(state.ended, false, 'F9 or the button ended the run');
      assert.deepEqual(page.errors, []);
      await page.close();
    }
  });

  test('a still picture longer than a GIF delay is split as the native capture splits it',
       async () => {
    // Every frame of an object without faces is the same black; 42,010 frames last ten minutes.
    const frames = 42010;
    const file = path.join(corpusDir, 'empty-sections.xyz');
    const native = nativeRun('facetor', [file], frames, true);
    const [still] = nativeRun('facetor', [file], 1).records;
    const page = await openPage();
    const gif = await page.evaluate(async ({record, frames}) => {
      const {GifRecording} = await import('./gif.js');
      const bytes = Uint8Array.from(atob(record), (c) => c.charCodeAt(0));
      const recording = new GifRecording();
      for (let i = 0; i < frames; ++i)
        recording.record(bytes.subarray(768), bytes.subarray(0, 768));
      const gif = recording.finish();
      let text = '';
      for (let i = 0; i < gif.length; i += 0x8000)
        text += String.fromCharCode.apply(null, gif.subarray(i, i + 0x8000));
      return btoa(text);
    }, {record: still.toString('base64'), frames});
    assertSameGif(Buffer.from(gif, 'base64'), native.gif, 'a still picture');
    assert.equal(decodeGif(native.gif).frames.length, 2);
    await page.close();
  });

  test('the end of the run ends the recording, which is offered with its last frame', async () => {
    const page = await openPage(false);
    await framesShown(page, 2);
    await page.click('#record');
    await page.waitForFunction(() => window.facetor.state().recording);
    const first = (await page.evaluate(() => window.facetor.state())).frames + 1;
    await framesShown(page, first + 20);
    const gif = await recordedGif(page, () => page.keyboard.press('x'));
    await page.waitForFunction(() => window.facetor.state().ended);
    const last = Buffer.from(await page.evaluate(() => window.facetor.lastFrame()), 'base64');
    const {frames} = decodeGif(gif.bytes);
    assert.ok(frames.length >= 10, `${frames.length} GIF frames of at least 20`);
    assert.ok(frames.at(-1).pixels.equals(recordPixels(last)), 'the last frame is not in the GIF');
    assert.ok(frames.every((frame) => frame.delay >= 2));
    assert.match(gif.name, /^facetor_demo-\d{4}\.gif$/);
    assert.equal(await page.isDisabled('#record'), true);
    assert.deepEqual(page.errors, []);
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

  test('Get Facetor tells the README\'s commands and gives the source of its commit', async () => {
    const page = await openPage();
    const readme = readFileSync(path.join(root, 'README.md'), 'utf8');
    const blocks = await page.$$eval('#get pre', (pres) => pres.map((pre) => pre.textContent));
    assert.ok(blocks.length >= 3, 'the build, the install and the page');
    for (const line of blocks.join('\n').split('\n'))
      assert.ok(readme.includes(line), `the page's command is not in README.md: ${line}`);
    const told = JSON.parse(readFileSync(path.join(pageDir, 'source.json'), 'utf8'));
    if (!told.archive) {
      // Built from a tree that is no git checkout: the page says who has the source.
      assert.match(await page.textContent('#source'), /whoever serves this page has it/);
      await page.close();
      return;
    }
    await page.waitForSelector('#source a');
    assert.match(await page.textContent('#source'), new RegExp(told.commit));
    const [download] = await Promise.all([page.waitForEvent('download'),
                                          page.click('#source a')]);
    assert.equal(download.suggestedFilename(), 'facetor-source.tar.gz');
    const files = execFileSync('tar', ['-tzf', await download.path()], {encoding: 'utf8'})
                      .split('\n');
    for (const file of ['facetor/README.md', 'facetor/LICENSE', 'facetor/web/index.html'])
      assert.ok(files.includes(file), `${file} is not in the source archive`);
    assert.deepEqual(page.errors, []);
    assert.deepEqual(page.failed, []);
    await page.close();
  });

  test('at 1280x800 the words, the keys and the console are in view beside the picture',
       async () => {
    const page = await openPage(false, {width: 1280, height: 800});
    await framesShown(page, 30);
    assert.match(await page.title(), /Facetor/);
    assert.equal(await page.textContent('h1'), 'Facetor');
    assert.match(await page.textContent('#about'), /software 3D engine/);
    assert.match(await page.textContent('#about'), /How to get Facetor/);
    assert.match(await page.textContent('#keys'), /any key, or a click on the picture/);
    assert.match(await page.textContent('#keys'), /F11 is fullscreen/);
    for (const selector of ['#screen', '#console', '#keys', '#gallery', '#save', '#record',
                            '#fullscreen']) {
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
