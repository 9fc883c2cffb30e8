// The page around the game: it hands the game the keys, the focus and the
// tab's visibility, shows its pictures and message boxes, plays its sound
// through an AudioWorklet (or a ScriptProcessor where there is none), decodes
// the recorded songs, and says plainly when the game cannot start.
'use strict';
(function () {
  const stage = document.getElementById('stage');
  const canvas = document.getElementById('screen');
  const notice = document.getElementById('notice');
  const progress = document.getElementById('progress');
  const hint = document.getElementById('hint');
  const pausedNotice = document.getElementById('paused');
  // The published page names its files with their contents' hashes (so a
  // browser keeps them for good): index.html holds the table.
  const fileTable = document.getElementById('files');
  const files = fileTable ? JSON.parse(fileTable.textContent) : {};
  const fileUrl = (name) => files[name] || name;
  const box = document.getElementById('box');
  const boxTitle = document.getElementById('box-title');
  const boxText = document.getElementById('box-text');
  const boxOk = document.getElementById('box-ok');
  const screen2d = canvas.getContext('2d', { alpha: false });

  // KeyboardEvent.code to the game's key codes (the keyboard state's bytes).
  const keyCodes = {
    Escape: 0x01, Tab: 0x0f, Enter: 0x1c, NumpadEnter: 0x9c, Space: 0x39,
    ControlLeft: 0x1d, ControlRight: 0x9d, ShiftLeft: 0x2a, ShiftRight: 0x36, AltLeft: 0x38, AltRight: 0xb8,
    ArrowUp: 0xc8, ArrowLeft: 0xcb, ArrowRight: 0xcd, ArrowDown: 0xd0,
  };
  const letterRows = [['QWERTYUIOP', 0x10], ['ASDFGHJKL', 0x1e], ['ZXCVBNM', 0x2c]];
  for (const [row, first] of letterRows) {
    [...row].forEach((c, i) => { keyCodes['Key' + c] = first + i; });
  }
  [...'1234567890'].forEach((c, i) => { keyCodes['Digit' + c] = 0x02 + i; });
  for (let i = 1; i <= 10; ++i) keyCodes['F' + i] = 0x3b + i - 1;
  // Keys the browser would act on itself (scrolling, focus) while the game has them.
  const gameKeys = new Set(['Space', 'Enter', 'NumpadEnter', 'Tab', 'ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'Escape']);

  // The virtual key of a key-down message: Esc, Enter and Space by name, the others by the browser's key code.
  function virtualKey(e) {
    if (e.code === 'Escape') return 0x1b;
    if (e.code === 'Enter' || e.code === 'NumpadEnter') return 0x0d;
    if (e.code === 'Space') return 0x20;
    return e.keyCode & 0xffff;
  }

  // The mix runs this far ahead of what the output plays, so that a late
  // animation frame never leaves it without sound: an AudioWorklet, told
  // every few milliseconds how far it got, needs little more than the frames
  // between two animation frames; a ScriptProcessor asks for 1024 at a time
  // on the page's own thread.
  const workletLeadFrames = 3072;
  const processorLeadFrames = 4096;
  // A sound the game starts is fitted into that lead where it is still
  // unplayed: this many frames past where the worklet is thought to be, which
  // it may play before a message sent now reaches it.
  const workletMarginFrames = 384;
  const soundHint = 'Press any key or tap to play with sound';
  const noSoundHint = 'No sound in this browser: the game plays silent';

  const page = {
    events: [],
    keys: new Uint8Array(256),
    pressedSinceRead: new Uint8Array(256),
    releasePending: new Uint8Array(256),
    eventWaiter: null,
    frameWaiter: null,
    boxOpen: false,
    lastBox: null,
    image: null,
    scale: {},
    framesDrawn: 0,
    firstFrameAt: null,
    frameStart: -1,
    frameTimes: [],
    ended: null,
    failure: null,
    blurred: false,
    paused: false,
    audio: {
      context: null, node: null, kind: '', push: null, starting: false, running: false, silent: false,
      produced: 0, played: 0, loudFrames: 0, peak: 0, starved: 0, lead: 0, timing: false, keyAt: null, latencies: [],
      reportFrame: 0, late: 0, added: 0, lateAdded: 0, onset: -1, quiet: 0, keyPlayed: 0, keyProduced: 0, playedNow: null, margin: 0, add: null, addAt: 0,
    },
    recordings: [],

    post(e) {
      this.events.push(e);
      if (this.eventWaiter) this.eventWaiter();
    },
    takeEvent() { return this.events.shift(); },
    waitEvent(ms) {
      return new Promise((resolve) => {
        if (this.events.length) { resolve(); return; }
        const done = () => { clearTimeout(timer); this.eventWaiter = null; resolve(); };
        const timer = setTimeout(done, ms);
        this.eventWaiter = done;
      });
    },
    // A key pressed and let go between two looks still reads as held once.
    readKeys(view) {
      view.set(this.keys);
      for (let i = 0; i < 256; ++i) {
        if (this.releasePending[i]) { this.keys[i] = 0; this.releasePending[i] = 0; }
      }
      this.pressedSinceRead.fill(0);
    },

    nextFrame() {
      if (this.frameStart >= 0) this.frameTimes.push(performance.now() - this.frameStart);
      return new Promise((resolve) => {
        let fired = false;
        const fire = () => {
          if (fired) return;
          fired = true;
          this.frameWaiter = null;
          this.frameStart = performance.now();
          resolve();
        };
        this.frameWaiter = fire;
        if (document.hidden) setTimeout(fire, 0); else requestAnimationFrame(fire);
      });
    },
    openScreen(width, height) {
      canvas.width = width;
      canvas.height = height;
      this.image = null;
      layout();
    },
    // The picture at `at` in the game's memory, put on the canvas from there
    // where it changed: `count` bands in `words` from `first`, each its rows
    // [top, bottom) and columns [left, right). The ImageData over that memory
    // is made again only when the memory grows or the picture moves, and then
    // put whole.
    draw(memory, at, width, height, words, first, count) {
      if (canvas.width !== width || canvas.height !== height) this.openScreen(width, height);
      let whole = false;
      if (!this.image || this.image.data.buffer !== memory || this.imageAt !== at || this.image.width !== width) {
        this.image = new ImageData(new Uint8ClampedArray(memory, at, width * height * 4), width, height);
        this.imageAt = at;
        whole = true;
      }
      // A window moved to a screen of another pixel density changes no size.
      if (window.devicePixelRatio !== this.scale.ratio) layout();
      if (whole) {
        screen2d.putImageData(this.image, 0, 0);
      } else {
        for (let b = first; b < first + 4 * count; b += 4) {
          const top = words[b];
          const left = words[b + 2];
          screen2d.putImageData(this.image, 0, 0, left, top, words[b + 3] - left, words[b + 1] - top);
        }
      }
      if (!this.framesDrawn++) {
        this.firstFrameAt = performance.now();
        this.showSoundState();
        progress.hidden = true;
      }
      if (notice.textContent && this.ended === null && !this.failure) notice.textContent = '';
    },
    setTitle(title) { document.title = title; },
    // Platform operations to fail at start, as ?fail=CreateSurface,Flip asks:
    // the game's failure paths tried in the browser.
    faults() { return new URLSearchParams(location.search).get('fail') || ''; },
    unknownFaults: [],
    unknownFault(name) {
      this.unknownFaults.push(name);
      this.showSoundState();
    },
    showCursor(shown) { stage.classList.toggle('no-cursor', !shown); },
    messageBox(title, text) {
      this.lastBox = { title, text };
      boxTitle.textContent = title;
      boxText.textContent = text;
      box.hidden = false;
      this.boxOpen = true;
      boxOk.focus();
      return new Promise((resolve) => { this.closeBox = () => { box.hidden = true; this.boxOpen = false; this.closeBox = null; resolve(); }; });
    },
    gameEnded(code) {
      this.ended = code;
      notice.textContent = 'The game has ended. Reload the page to play again.';
      this.stopAudio();
      this.setPaused();
    },
    // A start that cannot go on: one plain line saying why and what to do.
    fail(text) {
      if (this.failure || this.framesDrawn) return;
      this.failure = text;
      notice.textContent = text;
      notice.classList.add('failure');
      progress.hidden = true;
      hint.textContent = '';
    },
    // Emscripten's "Downloading data... (loaded/total)" as a bar and a percentage.
    setStatus(text) {
      if (this.framesDrawn || this.failure) return;
      const counts = /\((\d+)\/(\d+)\)/.exec(text || '');
      if (counts && +counts[2] > 0) {
        const percent = Math.min(100, Math.floor((100 * +counts[1]) / +counts[2]));
        progress.hidden = false;
        progress.value = percent;
        notice.textContent = `Downloading… ${percent} %`;
      } else {
        notice.textContent = text ? text.replace(/\.\.\.$/, '…') : 'Starting…';
      }
    },

    // The one line over the picture that tells how the sound stands.
    showSoundState() {
      const audio = this.audio;
      let text = '';
      if (audio.silent) text = noSoundHint;
      else if (audio.context && audio.context.state !== 'running' && this.ended === null) text = soundHint;
      if (this.unknownFaults.length) {
        const names = this.unknownFaults.join(', ');
        text = `?fail=: no operation is called ${names}; the game starts without it` + (text ? ` · ${text}` : '');
      }
      hint.textContent = this.framesDrawn && !this.failure && !this.paused ? text : '';
    },
    // The game stops, its frames and its sound with it, while the page has no
    // focus or cannot be seen; a click or a key brings it back.
    setPaused() {
      const paused = (this.blurred || document.hidden) && this.framesDrawn > 0 && this.ended === null && !this.failure;
      pausedNotice.hidden = !paused || document.hidden;
      if (paused === this.paused) return;
      this.paused = paused;
      this.showSoundState();
      const audio = this.audio;
      if (audio.running) {
        if (paused) audio.context.suspend(); else audio.context.resume();
      }
    },

    audioRate() {
      const audio = this.audio;
      if (!audio.context) {
        const Context = window.AudioContext || window.webkitAudioContext;
        if (!Context) return 0;
        try {
          audio.context = new Context({ sampleRate: 48000, latencyHint: 'interactive' });
        } catch (e) {
          audio.context = new Context();
        }
      }
      return audio.context.sampleRate;
    },
    audioWanted() {
      const audio = this.audio;
      if (!audio.running) return 0;
      // Handing a decoded song over holds this thread up for tens of
      // milliseconds (the browser's copy, the game's memory grown for it):
      // meanwhile the mix runs twice as far ahead.
      const lead = music.busy ? 2 * audio.lead : audio.lead;
      return Math.max(0, lead - (audio.produced - audio.playedNow()));
    },
    // How many of the last frames pushed a sound starting now may still reach.
    audioReach() {
      const audio = this.audio;
      if (!audio.running) return 0;
      const frames = Math.max(0, Math.floor(audio.produced - audio.playedNow() - audio.margin));
      audio.addAt = audio.produced - frames;
      return frames;
    },
    audioAddEarly(samples) { this.audio.add(this.audio.addAt, samples.slice()); },
    audioPush(samples) {
      this.audio.push(samples.slice());
      this.audio.produced += samples.length / 2;
    },
    // Browsers let sound start only from something the player did. Where no
    // AudioWorklet is offered (a page over plain http on another host, an
    // older browser) a ScriptProcessor plays the same mix; where neither
    // works the game plays silent and says so. Nothing here throws into a
    // key handler.
    startAudio() {
      const audio = this.audio;
      if (!audio.context || this.ended !== null) return;
      try {
        if (audio.context.state === 'suspended' && !this.paused) {
          const resumed = audio.context.resume();
          if (resumed && resumed.catch) resumed.catch(() => {});
        }
      } catch (e) {
        console.warn('velmora2: the sound did not wake:', e);
      }
      if (audio.starting) return;
      audio.starting = true;
      audio.context.onstatechange = () => this.showSoundState();
      try {
        const worklet = audio.context.audioWorklet;
        if (!worklet || typeof AudioWorkletNode !== 'function') {
          this.startScriptProcessor();
          return;
        }
        worklet.addModule(fileUrl('audio_queue.js')).then(() => worklet.addModule(fileUrl('audio_worklet.js'))).then(() => {
          const node = new AudioWorkletNode(audio.context, 'velmora2-output', { numberOfInputs: 0, outputChannelCount: [2] });
          node.port.onmessage = (e) => {
            audio.played = e.data.played;
            audio.starved = e.data.starved;
            audio.peak = e.data.peak;
            // A key's sound reached the worklet (web-bench times it with the music off).
            if (audio.keyAt !== null && e.data.loudFrames > audio.loudFrames) {
              audio.latencies.push(performance.now() - audio.keyAt);
              audio.keyAt = null;
            }
            audio.loudFrames = e.data.loudFrames;
            audio.reportFrame = e.data.frame;
            audio.late = e.data.late;
            audio.added = e.data.added;
            audio.lateAdded = e.data.lateAdded;
            audio.onset = e.data.onset;
            audio.quiet = e.data.quiet;
          };
          audio.push = (block) => node.port.postMessage(block);
          audio.add = (at, samples) => node.port.postMessage({ at, samples });
          // The worklet has gone on with the context's clock since it last told.
          audio.playedNow = () => {
            const now = Math.round(audio.context.currentTime * audio.context.sampleRate);
            return Math.min(audio.produced, audio.played + Math.max(0, now - audio.reportFrame));
          };
          audio.margin = workletMarginFrames;
          audio.lead = workletLeadFrames;
          this.connectAudio(node, 'audio worklet');
        }).catch((e) => {
          console.warn('velmora2: no audio worklet, a script processor plays instead:', e);
          this.startScriptProcessor();
        });
      } catch (e) {
        this.startScriptProcessor();
      }
    },
    startScriptProcessor() {
      const audio = this.audio;
      try {
        const node = audio.context.createScriptProcessor(1024, 0, 2);
        const queue = new Velmora2BlockQueue();
        node.onaudioprocess = (e) => {
          const out = e.outputBuffer;
          queue.play(out.getChannelData(0), out.numberOfChannels > 1 ? out.getChannelData(1) : out.getChannelData(0));
          audio.played = queue.played;
          audio.loudFrames = queue.loudFrames;
          audio.peak = queue.peak;
          audio.onset = queue.onset;
          audio.quiet = queue.quiet;
        };
        audio.push = (block) => queue.push(block);
        // The processor runs on this thread: what it has not taken yet is unplayed.
        audio.add = (at, samples) => {
          queue.add(at, samples);
          audio.late = queue.late;
          audio.added = queue.added;
          audio.lateAdded = queue.lateAdded;
        };
        audio.playedNow = () => queue.played;
        audio.margin = 0;
        audio.lead = processorLeadFrames;
        this.connectAudio(node, 'script processor');
      } catch (e) {
        console.warn('velmora2: no sound:', e);
        audio.silent = true;
        this.showSoundState();
      }
    },
    connectAudio(node, kind) {
      const audio = this.audio;
      node.connect(audio.context.destination);
      audio.node = node;
      audio.kind = kind;
      audio.running = this.ended === null;
      if (this.paused) audio.context.suspend();
      if (this.ended !== null) this.stopAudio();
      this.showSoundState();
    },
    // After Exit nothing of the game's sound is left running.
    stopAudio() {
      const audio = this.audio;
      audio.running = false;
      if (audio.context && audio.context.state !== 'closed') audio.context.close().catch(() => {});
      this.showSoundState();
    },

    // What a test or a curious player may read of the game.
    gameState() {
      const out = Module._malloc(4 * 8);
      Module._velmora2_game_state(out);
      const v = Module.HEAP32.subarray(out >> 2, (out >> 2) + 8);
      const state = {
        gameState: v[0], level: v[1], bombRequested: v[2], bombFalling: v[3],
        crashed: v[4], levelComplete: v[5], menuSelection: v[6], planeWrecked: v[7],
      };
      Module._free(out);
      return state;
    },
    frameStats() {
      const t = this.frameTimes.slice().sort((a, b) => a - b);
      if (!t.length) return { frames: 0 };
      const at = (q) => t[Math.min(t.length - 1, Math.floor(q * t.length))];
      return { frames: t.length, mean: t.reduce((a, b) => a + b, 0) / t.length, median: at(0.5), p95: at(0.95), p99: at(0.99), max: t[t.length - 1] };
    },
  };

  // The songs: each Opus file fetched after the game has started, the one the
  // game asks for first, and only the song playing decoded into the game's
  // memory (the one before is let go when it is replaced).
  const music = { manifest: null, bytes: new Map(), wanted: null, busy: false };
  const songSliceFrames = 1 << 17;
  function songBytes(song) {
    if (!music.bytes.has(song.key)) {
      music.bytes.set(song.key, fetch(fileUrl('music/') + song.file).then((r) => {
        if (!r.ok) throw new Error(`${song.file}: ${r.status}`);
        return r.arrayBuffer();
      }));
    }
    return music.bytes.get(song.key);
  }
  async function decodeWanted() {
    const audio = page.audio;
    if (music.busy || !music.manifest || !music.wanted) return;
    const key = music.wanted;
    const song = music.manifest.songs.find((s) => s.key === key);
    if (!song) return;
    music.busy = true;
    try {
      // decodeAudioData takes its buffer away: the fetched bytes stay for the next time.
      const decoded = await audio.context.decodeAudioData((await songBytes(song)).slice(0));
      if (music.wanted === key) {
        const scale = audio.context.sampleRate / music.manifest.rate;
        const head = Math.round(song.head * scale);
        const loop = Math.round(song.loop * scale);
        const frames = head + loop;
        const left = decoded.getChannelData(0);
        const right = decoded.numberOfChannels > 1 ? decoded.getChannelData(1) : left;
        const at = Module._velmora2_recording_buffer(frames) >> 1;
        const n = Math.min(frames, decoded.length);
        // A slice at a time, so the game's frames and its sound go on between.
        for (let from = 0; from < n; from += songSliceFrames) {
          const heap = Module.HEAP16;
          const to = Math.min(n, from + songSliceFrames);
          for (let i = from; i < to; ++i) {
            heap[at + 2 * i] = Math.max(-32768, Math.min(32767, Math.round(left[i] * 32767)));
            heap[at + 2 * i + 1] = Math.max(-32768, Math.min(32767, Math.round(right[i] * 32767)));
          }
          if (to < n) await new Promise((resolve) => setTimeout(resolve, 0));
        }
        const added = Module._velmora2_add_recording(parseInt(key.slice(0, 8), 16), parseInt(key.slice(8), 16), head, loop);
        page.recordings.push({ file: song.file, decodedFrames: decoded.length, frames, added: added === 1 });
      }
    } catch (e) {
      console.warn('velmora2: a song did not load:', e);
    } finally {
      music.busy = false;
    }
    if (music.wanted !== key) decodeWanted();
  }
  // The song's key in two 32-bit halves, as music.json writes it in hex.
  page.wantSong = (high, low) => {
    music.wanted = high.toString(16).padStart(8, '0') + low.toString(16).padStart(8, '0');
    decodeWanted();
  };
  async function loadMusic() {
    if (!page.audioRate()) return;
    try {
      music.manifest = await (await fetch(fileUrl('music/') + 'music.json')).json();
      decodeWanted();
      for (const song of music.manifest.songs) await songBytes(song);
    } catch (e) {
      console.warn('velmora2: the music did not load:', e);
    }
  }

  // A key or a click on a page that lost its focus without the browser
  // saying it came back: the game plays on, and the key counts.
  function wake() {
    if (!page.blurred) return;
    page.blurred = false;
    page.post([2, 1, 0]);
    page.setPaused();
  }

  // The picture at the largest whole number of screen pixels per game pixel
  // that fits the room the page leaves it, measured; where not even one
  // fits, smoothly scaled down to fit, so that no row or column is dropped.
  function layout() {
    const room = stage.parentElement;
    const full = document.fullscreenElement === stage;
    let width = full ? innerWidth : room.clientWidth;
    let height = full ? innerHeight : room.clientHeight;
    if (!full && document.body.classList.contains('touch')) {
      const pads = [document.getElementById('pad-left'), document.getElementById('pad-right')];
      if (innerWidth > innerHeight) width -= pads[0].offsetWidth + pads[1].offsetWidth;
      else height -= Math.max(pads[0].scrollHeight, pads[1].scrollHeight);
    }
    const ratio = window.devicePixelRatio || 1;
    const fit = Math.min(width / canvas.width, height / canvas.height);
    const whole = Math.floor(fit * ratio);
    const crisp = fit >= 1 && whole >= 1;
    const scale = crisp ? whole / ratio : fit;
    const w = Math.max(1, Math.floor(canvas.width * scale));
    const h = Math.max(1, Math.floor(canvas.height * scale));
    canvas.style.width = `${w}px`;
    canvas.style.height = `${h}px`;
    canvas.classList.toggle('smooth', !crisp);
    stage.style.width = full ? '' : `${w}px`;
    stage.style.height = full ? '' : `${h}px`;
    page.scale = { scale: scale * ratio, crisp, ratio: window.devicePixelRatio };
  }
  window.addEventListener('resize', layout);
  document.addEventListener('fullscreenchange', layout);
  if (window.ResizeObserver) new ResizeObserver(layout).observe(stage.parentElement);

  // A game key down or up, from the keyboard or a finger on the pad.
  function press(name, vk, repeat) {
    const code = keyCodes[name];
    if (!repeat) {
      page.keys[code] = 0x80;
      page.pressedSinceRead[code] = 1;
      page.releasePending[code] = 0;
    }
    page.post([1, vk, repeat ? 1 : 0]);
    // The game reads its keys when it runs a frame: a key runs one at once
    // rather than at the next animation frame, which takes up to a frame off
    // the time from the key to what it does, its sound above all.
    if (!repeat && page.frameWaiter) page.frameWaiter();
  }
  function release(name) {
    const code = keyCodes[name];
    if (page.pressedSinceRead[code]) page.releasePending[code] = 1; else page.keys[code] = 0;
  }

  window.addEventListener('keydown', (e) => {
    wake();
    if (page.boxOpen) {
      if (e.code === 'Enter' || e.code === 'Escape' || e.code === 'Space') {
        e.preventDefault();
        page.closeBox();
      }
      return;
    }
    if (keyCodes[e.code] === undefined) return;
    if (gameKeys.has(e.code)) e.preventDefault();
    if (!e.repeat && page.audio.timing) page.audio.keyAt = performance.now();
    if (!e.repeat && page.audio.running) {
      // Where the sound stood at the key: a test finds the key's sound inside what was already handed out.
      page.audio.keyPlayed = page.audio.playedNow();
      page.audio.keyProduced = page.audio.produced;
    }
    press(e.code, virtualKey(e), e.repeat);
    page.startAudio();
  });
  window.addEventListener('keyup', (e) => {
    if (keyCodes[e.code] !== undefined) release(e.code);
  });

  // On a touch screen the pad's buttons are keys held while a finger is on
  // them, any number at once; a finger on the picture chooses in the menus
  // and drops bombs in play.
  const touchScreen = navigator.maxTouchPoints > 0 || 'ontouchstart' in window;
  document.body.classList.toggle('touch', touchScreen);
  const virtualKeys = { ArrowUp: 0x26, ArrowDown: 0x28, Enter: 0x0d, Escape: 0x1b, Space: 0x20 };
  const fingers = new Map(); // pointer id: [key name, element]
  function fingerDown(e, name, element) {
    e.preventDefault();
    wake();
    if (fingers.has(e.pointerId)) return;
    if (page.boxOpen) {
      if (name === 'Enter' || name === 'Escape') page.closeBox();
      return;
    }
    fingers.set(e.pointerId, [name, element]);
    element.classList.add('held');
    press(name, virtualKeys[name], false);
    page.startAudio();
  }
  function fingerUp(e) {
    const held = fingers.get(e.pointerId);
    if (!held) return;
    fingers.delete(e.pointerId);
    held[1].classList.remove('held');
    release(held[0]);
    // A finger's lifting is what lets a page start its sound and go full screen.
    page.startAudio();
    const whole = document.documentElement;
    if (e.pointerType === 'touch' && !document.fullscreenElement && whole.requestFullscreen) whole.requestFullscreen().catch(() => {});
  }
  for (const button of document.querySelectorAll('#pad-left button, #pad-right button')) {
    button.addEventListener('pointerdown', (e) => fingerDown(e, button.dataset.key, button));
  }
  stage.addEventListener('pointerdown', (e) => {
    if (e.pointerType === 'mouse' || box.contains(e.target) || !page.framesDrawn || page.ended !== null) return;
    fingerDown(e, page.gameState().gameState === 1 ? 'Space' : 'Enter', stage);
  });
  window.addEventListener('pointerup', fingerUp);
  window.addEventListener('pointercancel', fingerUp);

  // To the game a paused page is a minimised window: it stops its play and
  // its frames until the page is back.
  window.addEventListener('blur', () => {
    page.keys.fill(0);
    page.blurred = true;
    page.post([2, 0, 1]);
    page.setPaused();
  });
  window.addEventListener('focus', () => {
    page.blurred = false;
    page.post([2, 1, 0]);
    page.setPaused();
  });
  // A hidden tab's timers are slowed down too much to keep the worklet fed:
  // its sound pauses cleanly with the game instead of stuttering.
  document.addEventListener('visibilitychange', () => {
    if (document.hidden) {
      page.keys.fill(0);
      page.post([2, 0, 1]);
      if (page.frameWaiter) page.frameWaiter();
    } else if (!page.blurred) {
      page.post([2, 1, 0]);
    }
    page.setPaused();
  });
  boxOk.addEventListener('click', () => { if (page.closeBox) page.closeBox(); });
  stage.addEventListener('click', (e) => {
    if (e.pointerType === 'touch') return; // a finger on the picture is a key
    if (page.blurred) {
      wake(); // a click that only brings the game back
      return;
    }
    if (page.boxOpen || box.contains(e.target)) return;
    page.startAudio();
    if (!document.fullscreenElement && stage.requestFullscreen) {
      stage.requestFullscreen().then(() => {
        // In full screen Esc belongs to the game; holding it leaves full screen.
        if (navigator.keyboard && navigator.keyboard.lock) navigator.keyboard.lock(['Escape']).catch(() => {});
      }, () => {});
    }
  });

  window.velmora2 = page;
  layout();

  // Before anything downloads: what this browser and this address can do.
  if (location.protocol === 'file:') {
    page.fail('The game does not start from a file: serve its folder (make serve, or programs/web/serve.py FOLDER) and open the http:// address it prints.');
    return;
  }
  if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
    page.fail('This browser cannot run the game: it has no WebAssembly. Open the page in a current Chromium, Firefox or Safari.');
    return;
  }
  const downloadFailed = 'The game did not download whole. Check the connection and reload the page.';
  // Until the first frame, any error is a start that failed (the data
  // package's download throws from its own request).
  window.addEventListener('error', (e) => {
    const text = String((e && e.message) || '');
    page.fail(/NetworkError|Not Found|: http|fetch|download/i.test(text) ? downloadFailed : `The game could not start (${text}). Reload the page to try again.`);
  });
  window.addEventListener('unhandledrejection', (e) => page.fail(`The game could not start (${e.reason}). Reload the page to try again.`));
  window.Module = {
    page,
    locateFile: (path) => fileUrl(path),
    setStatus: (text) => page.setStatus(text),
    onRuntimeInitialized: loadMusic,
    onAbort: (what) => {
      const text = String(what || '');
      if (page.framesDrawn) {
        notice.textContent = `The game stopped with an error (${text}). Reload the page to play again.`;
        page.stopAudio();
      } else {
        page.fail(/fetch|download|both async and sync/i.test(text) ? downloadFailed : `The game could not start (${text}). Reload the page to try again.`);
      }
    },
    printErr: (text) => console.warn(text),
  };
  const game = document.createElement('script');
  game.src = fileUrl('velmora2.js');
  game.onerror = () => page.fail(downloadFailed);
  document.body.appendChild(game);
})();
