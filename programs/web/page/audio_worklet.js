// Plays the blocks of 16-bit stereo the game mixes, in order, as they come.
// Tells the page every few quanta how far it got and how loud it was.
class Velmora2Output extends AudioWorkletProcessor {
  constructor() {
    super();
    this.queue = [];
    this.offset = 0; // frames of queue[0] already played
    this.played = 0;
    this.loudFrames = 0; // frames with a sample over -60 dB
    this.peak = 0;
    this.quanta = 0;
    this.port.onmessage = (e) => this.queue.push(e.data);
  }

  process(inputs, outputs) {
    const left = outputs[0][0];
    const right = outputs[0][1] || left;
    for (let i = 0; i < left.length; ++i) {
      const block = this.queue[0];
      if (!block) {
        left[i] = right[i] = 0;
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
        this.queue.shift();
        this.offset = 0;
      }
      ++this.played;
    }
    if (++this.quanta % 4 === 0) {
      this.port.postMessage({ played: this.played, loudFrames: this.loudFrames, peak: this.peak });
    }
    return true;
  }
}

registerProcessor('velmora2-output', Velmora2Output);
