// The page: runs the demo, or a viewer on an object of the gallery or the user's own object file,
// each run in a fresh instance of its module; draws the frames the module presents into the
// canvas, where the last one stays when the run ends, and writes the console lines into the
// text area beside it, as the return to text mode would. It scales the picture as the window
// does, records GIFs of what it shows and has its own keys: F11 for fullscreen, F9 to record.
'use strict';

(() => {
  const FrameBytes = 320 * 200;
  const PaletteBytes = 256 * 3;

  // The module factories, one per program, as their scripts define them.
  const factories = {
    demo: () => FacetorDemo,
    gouraud: () => Facetor,
    flat: () => FacetorFlat,
  };

  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d');
  // The frame itself, 320x200, and the frame scaled by the whole factor, from which the canvas
  // is painted.
  const frameCanvas = document.createElement('canvas');
  frameCanvas.width = 320;
  frameCanvas.height = 200;
  const frameContext = frameCanvas.getContext('2d');
  const blockCanvas = document.createElement('canvas');
  const blockContext = blockCanvas.getContext('2d');
  const picture = frameContext.createImageData(320, 200);
  const pictureBox = document.getElementById('picture');
  const consoleArea = document.getElementById('console');
  const statusLine = document.getElementById('status');
  const fileInput = document.getElementById('file');
  const againButton = document.getElementById('again');
  const saveButton = document.getElementById('save');
  const recordButton = document.getElementById('record');
  const recordedNote = document.getElementById('recorded');
  const fullscreenButton = document.getElementById('fullscreen');
  const galleryList = document.getElementById('gallery');

  let current = null;  // the run on the page
  let chosenFile = null;  // the object chosen last, from the gallery or the user's: name, bytes
  let lastStart = null;  // how the last run was started, for "Run again"
  let recording = null;  // the GIF being recorded: its run, its recorder, its first frame

  // A 6-bit DAC component widened to 8 bits, as the native screens widen it: 63 gives 255.
  function widen(dac) {
    return (dac << 2) | (dac >> 4);
  }

  // One frame of palette indices into the canvas, in the palette's colours.
  function draw(frame, palette) {
    const rgba = new Uint32Array(256);
    const bytes = new Uint8Array(rgba.buffer);
    for (let i = 0; i < 256; ++i) {
      bytes[i * 4] = widen(palette[i * 3]);
      bytes[i * 4 + 1] = widen(palette[i * 3 + 1]);
      bytes[i * 4 + 2] = widen(palette[i * 3 + 2]);
      bytes[i * 4 + 3] = 255;
    }
    const pixels = new Uint32Array(picture.data.buffer);
    for (let i = 0; i < FrameBytes; ++i) pixels[i] = rgba[frame[i]];
    frameContext.putImageData(picture, 0, 0);
    paint();
  }

  // The frame into the canvas as the window scales it: by the largest whole factor that fits,
  // each frame pixel a square block, then smoothly (bilinear) to the canvas's size, so that every
  // row is as tall as the next and the edges stay crisp.
  function paint() {
    const width = canvas.width;
    const height = canvas.height;
    const factor = Math.max(1, Math.min(Math.floor(width / 320), Math.floor(height / 200)));
    if (width === 320 * factor && height === 200 * factor) {
      context.imageSmoothingEnabled = false;
      context.drawImage(frameCanvas, 0, 0, width, height);
      return;
    }
    if (blockCanvas.width !== 320 * factor) {
      blockCanvas.width = 320 * factor;
      blockCanvas.height = 200 * factor;
    }
    blockContext.imageSmoothingEnabled = false;
    blockContext.drawImage(frameCanvas, 0, 0, blockCanvas.width, blockCanvas.height);
    context.imageSmoothingEnabled = true;
    context.imageSmoothingQuality = 'low';  // bilinear
    context.drawImage(blockCanvas, 0, 0, width, height);
  }

  function blank() {
    frameContext.fillStyle = '#000';
    frameContext.fillRect(0, 0, 320, 200);
    paint();
  }

  // The canvas has the pixels its box has on the screen, so that the browser scales nothing;
  // the picture is painted anew at each change of size, fullscreen or zoom.
  function fitCanvas(entry) {
    let width = Math.round(entry.contentRect.width * devicePixelRatio);
    let height = Math.round(entry.contentRect.height * devicePixelRatio);
    // The browser's own count of the box's device pixels is exact, unless the ratio is emulated
    // (developer tools), which it leaves out.
    const box = entry.devicePixelContentBoxSize && entry.devicePixelContentBoxSize[0];
    if (box && Math.abs(box.inlineSize - width) <= 1 && Math.abs(box.blockSize - height) <= 1) {
      width = box.inlineSize;
      height = box.blockSize;
    }
    if (width < 1 || height < 1 || (width === canvas.width && height === canvas.height)) return;
    canvas.width = width;
    canvas.height = height;
    paint();
  }
  const resizing = new ResizeObserver((entries) => fitCanvas(entries[entries.length - 1]));
  try {
    resizing.observe(canvas, {box: 'device-pixel-content-box'});
  } catch {
    resizing.observe(canvas);  // a browser that does not tell device pixels
  }

  function writeLine(line) {
    consoleArea.value += line + '\n';
    consoleArea.scrollTop = consoleArea.scrollHeight;
  }

  // What a run is called in the status line.
  function describe(run) {
    if (run.program === 'demo') return 'the demo';
    return `${run.file.name}, ${run.program === 'flat' ? 'flat' : 'Gouraud'}-shaded`;
  }

  // The program's own name, as the native programs are called.
  const programNames = {demo: 'facetor_demo', gouraud: 'facetor', flat: 'facetor_flat'};

  // The status line once a run has ended; for a user's file that is no object file, also how
  // to make one of a mesh.
  function ended(run, code) {
    statusLine.textContent = `Ended with exit code ${code}: ${describe(run)}.`;
    if (run.file && !run.file.gallery && /^this is no object file$/m.test(consoleArea.value)) {
      const advice = document.createElement('span');
      advice.className = 'advice';
      advice.innerHTML = '<code>facetor_tool convert</code> turns OBJ, STL and other meshes ' +
          'into object files: <code>facetor_tool convert model.stl model.xyz</code>.';
      statusLine.append(advice);
    }
    againButton.hidden = false;
  }

  // The name the user's file gets in the module's file system: the file's own name, made safe.
  function objectPath(file) {
    const name = file.name.replace(/[^A-Za-z0-9._-]/g, '_') || 'object.xyz';
    return '/objects/' + name;
  }

  // Leaves the run on the page, if any, for a new one: its loop stops and it draws no more; its
  // recording is finished and offered.
  function abandon() {
    const run = current;
    current = null;
    stopRecording();
    if (run && run.module && !run.ended) run.module._web_abandon();
  }

  // Offers bytes as a download of the given name.
  function offer(blob, name) {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    link.download = name;
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
  }

  // Starts recording the frames the run on the page presents from now on.
  async function startRecording() {
    const run = current;
    if (!run || run.ended || recording) return;
    recordButton.disabled = true;
    const {GifRecording} = await import('./gif.js');
    recordButton.disabled = current !== run || run.ended;
    if (current !== run || run.ended || recording) return;
    recording = {run, gif: new GifRecording(), first: run.frames + 1};
    recordButton.textContent = 'Stop recording';
    recordButton.setAttribute('aria-pressed', 'true');
    noteRecorded();
  }

  // Ends the recording, if any, and offers its GIF, named after the program and its first frame.
  function stopRecording() {
    const taken = recording;
    if (!taken) return;
    recording = null;
    recordButton.textContent = 'Record GIF';
    recordButton.setAttribute('aria-pressed', 'false');
    recordedNote.textContent = '';
    const bytes = taken.gif.finish();
    if (!bytes) return;
    const name = `${programNames[taken.run.program]}-${String(taken.first).padStart(4, '0')}.gif`;
    offer(new Blob([bytes], {type: 'image/gif'}), name);
  }

  // How long the recording lasts, at 70 frames a second, to a tenth of a second.
  function noteRecorded() {
    const seconds = (recording.gif.frames / 70).toFixed(1);
    if (recordedNote.dataset.seconds === seconds) return;
    recordedNote.dataset.seconds = seconds;
    recordedNote.textContent = `recording ${seconds} s`;
  }

  function toggleRecording() {
    if (recording) {
      stopRecording();
    } else {
      startRecording();
    }
  }

  // The picture fullscreen, or back in the page.
  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else if (pictureBox.requestFullscreen) {
      pictureBox.requestFullscreen().catch((error) => {
        statusLine.textContent = `No fullscreen: ${error.message}`;
      });
    }
  }

  // Starts a fresh run: program 'demo', 'gouraud' or 'flat' (the latter two on file, the user's
  // {name, bytes}); unpaced, no pass runs by itself and the test hook runs them.
  async function start({program = 'demo', file = null, unpaced = false} = {}) {
    abandon();
    lastStart = {program, file, unpaced};
    againButton.hidden = true;
    saveButton.disabled = true;
    recordButton.disabled = false;
    const run = {
      program, file, module: null, frames: 0, ended: false, exitCode: null,
      frame: new Uint8Array(FrameBytes), palette: new Uint8Array(PaletteBytes),
    };
    current = run;
    consoleArea.value = '';
    blank();
    statusLine.textContent = `Running ${describe(run)}.`;
    const path = file ? objectPath(file) : null;
    run.module = await factories[program]()({
      arguments: path ? [path] : [],
      facetorUnpaced: unpaced,
      preRun: [(module) => {
        if (!path) return;
        module.FS.mkdir('/objects');
        module.FS.writeFile(path, file.bytes);
      }],
      print: (line) => { if (current === run) writeLine(line); },
      printErr: (line) => { if (current === run) writeLine(line); },
      // The mode switches clear the screen, either way.
      facetorScreenOpen: () => { if (current === run) consoleArea.value = ''; },
      // The picture keeps the last frame; only the console is cleared.
      facetorScreenClose: () => {
        if (current === run) consoleArea.value = '';
      },
      facetorPresent: (frame, palette) => {
        ++run.frames;
        run.frame.set(frame);
        run.palette.set(palette);
        if (current !== run) return;
        draw(frame, palette);
        saveButton.disabled = false;
        if (recording && recording.run === run) {
          recording.gif.record(frame, palette);
          noteRecorded();
        }
      },
      onExit: (code) => {
        run.ended = true;
        run.exitCode = code;
        if (current !== run) return;
        // The end of the run is the end of its recording, which is offered at once.
        stopRecording();
        recordButton.disabled = true;
        ended(run, code);
      },
    });
    return run;
  }

  // The user's file, from the picker or a drop: run it with the chosen shading.
  async function openFile(file) {
    if (!file) return;
    markGallery(null);
    chosenFile = {name: file.name, bytes: new Uint8Array(await file.arrayBuffer())};
    return start({program: shading(), file: chosenFile});
  }

  // An object of the gallery, fetched from objects/: run it with the chosen shading.
  async function openGalleryObject(name) {
    const response = await fetch('objects/' + encodeURIComponent(name));
    if (!response.ok) {
      statusLine.textContent = `${name} could not be fetched: ${response.status}.`;
      return;
    }
    markGallery(name);
    chosenFile = {name, bytes: new Uint8Array(await response.arrayBuffer()), gallery: true};
    return start({program: shading(), file: chosenFile});
  }

  // The gallery's buttons, one per object of data/, as the build lists them in gallery.json.
  async function fillGallery() {
    const response = await fetch('gallery.json');
    for (const {file, title} of await response.json()) {
      const button = document.createElement('button');
      button.type = 'button';
      button.textContent = file.replace(/\.xyz$/, '');
      button.title = `${file}: ${title}`;
      button.dataset.object = file;
      button.addEventListener('click', () => {
        button.blur();
        openGalleryObject(file);
      });
      galleryList.append(button);
    }
  }

  // The source: the archive of the commit the page was built from, when its build had a git
  // checkout to pack (source.json tells).
  async function fillSource() {
    const response = await fetch('source.json');
    if (!response.ok) return;
    const {archive, commit, bytes} = await response.json();
    if (!archive) return;
    const link = document.createElement('a');
    link.href = archive;
    link.download = archive;
    link.textContent = archive;
    const size = (bytes / 1e6).toFixed(1);
    const place = document.getElementById('source');
    place.replaceChildren('here is the source of the commit this page was built from, ', commit,
                          ': ', link, ` (${size} MB)`);
  }

  function markGallery(name) {
    for (const button of galleryList.querySelectorAll('button'))
      button.classList.toggle('current', button.dataset.object === name);
  }

  // The frame on the picture as a PNG download, named after the program and the frame.
  async function savePicture() {
    const run = current;
    if (!run || run.frames === 0) return;
    const blob = await FacetorPng.encode(run.frame.slice(), run.palette.slice());
    offer(blob, `${programNames[run.program]}-${String(run.frames).padStart(4, '0')}.png`);
  }

  function shading() {
    return document.querySelector('input[name="shading"]:checked').value;
  }

  document.getElementById('demo').addEventListener('click', (event) => {
    event.currentTarget.blur();  // so that the key that ends the demo does not press it again
    markGallery(null);
    start({program: 'demo'});
  });
  againButton.addEventListener('click', () => {
    againButton.blur();
    if (lastStart) start({...lastStart, unpaced: false});
  });
  saveButton.addEventListener('click', () => {
    saveButton.blur();
    savePicture();
  });
  recordButton.addEventListener('click', () => {
    recordButton.blur();
    toggleRecording();
  });
  fullscreenButton.addEventListener('click', () => {
    fullscreenButton.blur();
    toggleFullscreen();
  });

  // The page's own keys act before a run hears them, and never end it: F11 fullscreen, F9
  // recording, Esc in fullscreen back to the page (as the browser does).
  window.addEventListener('keydown', (event) => {
    let act = null;
    if (event.key === 'F11') act = toggleFullscreen;
    if (event.key === 'F9') act = toggleRecording;
    if (event.key === 'Escape' && document.fullscreenElement) act = () => document.exitFullscreen();
    if (!act) return;
    event.preventDefault();
    event.stopImmediatePropagation();
    if (!event.repeat) act();
  }, true);
  fileInput.addEventListener('change', () => {
    openFile(fileInput.files[0]);
    fileInput.blur();
  });
  for (const radio of document.querySelectorAll('input[name="shading"]')) {
    radio.addEventListener('change', () => {
      radio.blur();
      if (chosenFile) start({program: shading(), file: chosenFile});
    });
  }

  // A file dropped anywhere on the page opens; the browser does not navigate to it.
  document.addEventListener('dragover', (event) => {
    event.preventDefault();
    canvas.classList.add('dropping');
  });
  document.addEventListener('dragleave', () => canvas.classList.remove('dropping'));
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    canvas.classList.remove('dropping');
    openFile(event.dataTransfer.files[0]);
  });

  // The test hook: deterministic runs whose frames the test reads back.
  window.facetor = {
    // Starts a run (see start) and tells its state once its start-up has run.
    async start(options) {
      const run = await start(options);
      return this.state();
    },
    // Runs count passes of an unpaced run at once; gives the number of frames presented.
    runFrames(count) {
      const run = current;
      const before = run.frames;
      try {
        run.module._web_run_passes(count);
      } catch (error) {
        if (!error || error.name !== 'ExitStatus') throw error;
      }
      return run.frames - before;
    },
    // The last frame presented: 768 bytes of palette then the 64,000 indices, in base64, as one
    // record of a raw capture.
    lastFrame() {
      const record = new Uint8Array(PaletteBytes + FrameBytes);
      record.set(current.palette, 0);
      record.set(current.frame, PaletteBytes);
      let text = '';
      for (let i = 0; i < record.length; i += 0x8000)
        text += String.fromCharCode.apply(null, record.subarray(i, i + 0x8000));
      return btoa(text);
    },
    // The run on the page; before the first run, one that has not started.
    state() {
      const run = current || {program: null, file: null, frames: 0, ended: false, exitCode: null};
      return {
        program: run.program, file: run.file ? run.file.name : null, frames: run.frames,
        ended: run.ended, exitCode: run.exitCode,
        console: consoleArea.value,
        recording: recording !== null && recording.run === run,
      };
    },
    // The picture as the frame has it, 320x200, RGBA in base64.
    picturePixels() {
      const data = frameContext.getImageData(0, 0, 320, 200).data;
      let text = '';
      for (let i = 0; i < data.length; i += 0x8000)
        text += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
      return btoa(text);
    },
    // Shows a frame given as a raw capture record in base64, as a run's frame is shown.
    showFrame(record) {
      const bytes = Uint8Array.from(atob(record), (c) => c.charCodeAt(0));
      draw(bytes.subarray(PaletteBytes), bytes.subarray(0, PaletteBytes));
    },
  };

  fillGallery();
  fillSource();
  if (!new URLSearchParams(location.search).has('test')) start({program: 'demo'});
})();
