// Plays the game's sound in the audio thread (audio_queue.js is added
// first); tells the page every few quanta how far it got and how loud it was.
class Velmora2Output extends AudioWorkletProcessor {
  constructor() {
    super();
    this.queue = new globalThis.Velmora2BlockQueue();
    this.quanta = 0;
    this.port.onmessage = (e) => {
      if (e.data.samples) this.queue.add(e.data.at, e.data.samples);
      else this.queue.push(e.data);
    };
  }

  process(inputs, outputs) {
    const left = outputs[0][0];
    this.queue.play(left, outputs[0][1] || left);
    if (++this.quanta % 2 === 0) {
      const q = this.queue;
      this.port.postMessage({
        played: q.played, frame: currentFrame + left.length, loudFrames: q.loudFrames, peak: q.peak, starved: q.starved,
        onset: q.onset, quiet: q.quiet, added: q.added, lateAdded: q.lateAdded, late: q.late,
      });
    }
    return true;
  }
}

registerProcessor('velmora2-output', Velmora2Output);
