// The blocks of 16-bit stereo the game mixes, played in order as they come:
// shared by the AudioWorklet and the ScriptProcessor the page falls back to.
globalThis.Velmora2BlockQueue = class {
  constructor() {
    this.blocks = [];
    this.offset = 0; // frames of blocks[0] already played
    this.played = 0;
    this.loudFrames = 0; // frames with a sample over -60 dB
    this.peak = 0;
    this.quiet = 0; // frames in a row without a sample over -60 dB
    this.onset = -1; // where the last sound after 50 ms of quiet began
    this.starved = 0; // frames of silence since the first block, for want of the next
    this.added = 0; // sounds added into queued blocks, and of those how many came late
    this.lateAdded = 0;
    this.late = 0; // frames of added sounds left out because their place was already played
  }

  push(block) { this.blocks.push(block); }

  // Adds `samples` to the blocks from frame `at` on (counted as `played`
  // counts): a sound that starts in blocks already queued and goes on in the
  // next block to come. Where `at` has already been played the sound starts
  // at once instead, its start whole, and what of it would run into the next
  // block is left out (and counted).
  add(at, samples) {
    const frames = samples.length / 2;
    const late = Math.min(frames, Math.max(0, this.played - at));
    this.late += late;
    ++this.added;
    if (late) ++this.lateAdded;
    const from = at + late;
    const to = at + frames;
    let start = this.played - this.offset; // where blocks[0] begins
    for (const block of this.blocks) {
      const end = start + block.length / 2;
      for (let f = Math.max(start, from); f < Math.min(end, to); ++f) {
        const i = 2 * (f - start);
        const j = 2 * (f - from);
        block[i] = Math.max(-32768, Math.min(32767, block[i] + samples[j]));
        block[i + 1] = Math.max(-32768, Math.min(32767, block[i + 1] + samples[j + 1]));
      }
      if (end >= to) break;
      start = end;
    }
  }

  // Fills one quantum of each channel; silence where the game has mixed nothing yet.
  play(left, right) {
    for (let i = 0; i < left.length; ++i) {
      const block = this.blocks[0];
      if (!block) {
        left[i] = right[i] = 0;
        if (this.played) ++this.starved;
        continue;
      }
      const l = block[2 * this.offset] / 32768;
      const r = block[2 * this.offset + 1] / 32768;
      left[i] = l;
      right[i] = r;
      const level = Math.max(Math.abs(l), Math.abs(r));
      if (level > 0.001) {
        if (this.quiet >= 2400) this.onset = this.played;
        this.quiet = 0;
        ++this.loudFrames;
      } else {
        ++this.quiet;
      }
      if (level > this.peak) this.peak = level;
      if (++this.offset * 2 >= block.length) {
        this.blocks.shift();
        this.offset = 0;
      }
      ++this.played;
    }
  }
};
