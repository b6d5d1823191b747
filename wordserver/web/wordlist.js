// While lines stream in, the list is drawn at most this often (milliseconds): each drawing costs the
// renderer a frame's style, layout and paint, which at the frame rate took a fifth of a long run.
const StreamingRedrawInterval = 100;

// The list of word pairs: every line is kept, but only the rows in view are in the document, and
// they are drawn at most once per animation frame (scrolling) or per StreamingRedrawInterval (new
// lines), so that 100,000 lines cost no more than ten. A line is kept as it was added and made text
// by `format` only when its row is drawn: adding one is all a call-back pays for it.
export class WordList {
  constructor(box, format = (line) => line) {
    this.box = box;
    this.format = format;
    this.lines = [];
    this.rowHeight = 16;
    this.spacer = box.appendChild(document.createElement("div"));
    this.rows = box.appendChild(document.createElement("div"));
    this.rows.className = "rows";
    this.follow = true;
    this.scheduled = false;
    this.waiting = false;
    this.drawnAt = -Infinity;
    this.drawnTop = 0;
    box.addEventListener("scroll", () => {
      if (box.scrollTop === this.drawnTop) return; // the scroll that drawing made
      this.follow = box.scrollTop + box.clientHeight >= box.scrollHeight - this.rowHeight;
      this.schedule();
    });
  }

  clear() {
    this.lines = [];
    this.follow = true;
    this.schedule();
  }

  add(line) {
    this.lines.push(line);
    if (this.scheduled || this.waiting) return;
    const wait = this.drawnAt + StreamingRedrawInterval - performance.now();
    if (wait <= 0) return this.schedule();
    this.waiting = true;
    setTimeout(() => {
      this.waiting = false;
      this.schedule();
    }, wait);
  }

  // Draws at once what is pending, as before a message that ends a run.
  flush() {
    this.render();
  }

  schedule() {
    if (this.scheduled) return;
    this.scheduled = true;
    requestAnimationFrame(() => this.render());
  }

  render() {
    this.scheduled = false;
    this.drawnAt = performance.now();
    this.box.dataset.lines = this.lines.length;
    this.spacer.style.height = `${this.lines.length * this.rowHeight}px`;
    if (this.follow) this.box.scrollTop = this.box.scrollHeight; // the newest line stays in view
    this.drawnTop = this.box.scrollTop;
    const first = Math.floor(this.drawnTop / this.rowHeight);
    const count = Math.ceil(this.box.clientHeight / this.rowHeight) + 1;
    const rows = [];
    for (let i = first; i < Math.min(this.lines.length, first + count); ++i) {
      const row = document.createElement("div");
      row.className = "line";
      row.textContent = this.format(this.lines[i]);
      rows.push(row);
    }
    this.rows.style.top = `${first * this.rowHeight}px`;
    this.rows.replaceChildren(...rows);
  }
}
