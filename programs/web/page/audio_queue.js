// The blocks of 16-bit stereo the game mixes, played in order as they come:
// shared by the AudioWorklet and the ScriptProcessor the page falls back to.
globalThis.Velmora2BlockQueue = class {
  constructor() {
    this.blocks = [];
    this.offset = 0; // frames of blocks[0] already played
    this.played = 0;
    this.loudFrames = 0; // frames with a sample over -60 dB
    this.peak = 0;
    this.starved = 0; // frames of silence since the first block, for want of the next
  }

  push(block) { this.blocks.push(block); }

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
      if (level > 0.001) ++this.loudFrames;
      if (level > this.peak) this.peak = level;
      if (++this.offset * 2 >= block.length) {
        this.blocks.shift();
        this.offset = 0;
      }
      ++this.played;
    }
  }
};
