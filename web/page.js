// The page: runs the demo, or a viewer on an object of the gallery or the user's own object file,
// each run in a fresh instance of its module; draws the frames the module presents into the
// canvas, where the last one stays when the run ends, and writes the console lines into the
// text area beside it, as the return to text mode would.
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
  const picture = context.createImageData(320, 200);
  const consoleArea = document.getElementById('console');
  const statusLine = document.getElementById('status');
  const fileInput = document.getElementById('file');
  const againButton = document.getElementById('again');
  const saveButton = document.getElementById('save');
  const galleryList = document.getElementById('gallery');

  let current = null;  // the run on the page
  let chosenFile = null;  // the object chosen last, from the gallery or the user's: name, bytes
  let lastStart = null;  // how the last run was started, for "Run again"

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
    context.putImageData(picture, 0, 0);
  }

  function blank() {
    context.fillStyle = '#000';
    context.fillRect(0, 0, canvas.width, canvas.height);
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

  // Leaves the run on the page, if any, for a new one: its loop stops and it draws no more.
  function abandon() {
    const run = current;
    current = null;
    if (run && run.module && !run.ended) run.module._web_abandon();
  }

  // Starts a fresh run: program 'demo', 'gouraud' or 'flat' (the latter two on file, the user's
  // {name, bytes}); unpaced, no pass runs by itself and the test hook runs them.
  async function start({program = 'demo', file = null, unpaced = false} = {}) {
    abandon();
    lastStart = {program, file, unpaced};
    againButton.hidden = true;
    saveButton.disabled = true;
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
      },
      onExit: (code) => {
        run.ended = true;
        run.exitCode = code;
        if (current === run) ended(run, code);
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

  function markGallery(name) {
    for (const button of galleryList.querySelectorAll('button'))
      button.classList.toggle('current', button.dataset.object === name);
  }

  // The frame on the picture as a PNG download, named after the program and the frame.
  async function savePicture() {
    const run = current;
    if (!run || run.frames === 0) return;
    const blob = await FacetorPng.encode(run.frame.slice(), run.palette.slice());
    const link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    link.download = `${programNames[run.program]}-${String(run.frames).padStart(4, '0')}.png`;
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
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
      };
    },
  };

  fillGallery();
  if (!new URLSearchParams(location.search).has('test')) start({program: 'demo'});
})();
