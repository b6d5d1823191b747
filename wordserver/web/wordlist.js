// The list of word pairs: every line is kept, but only the rows in view are in the document, and
// they are drawn at most once per animation frame, so that 100,000 lines cost no more than ten.
export class WordList {
  constructor(box) {
    this.box = box;
    this.lines = [];
    this.rowHeight = 16;
    this.spacer = box.appendChild(document.createElement("div"));
    this.rows = box.appendChild(document.createElement("div"));
    this.rows.className = "rows";
    this.follow = true;
    this.scheduled = false;
    box.addEventListener("scroll", () => {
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
    this.schedule();
  }

  schedule() {
    if (this.scheduled) return;
    this.scheduled = true;
    requestAnimationFrame(() => this.render());
  }

  render() {
    this.scheduled = false;
    this.box.dataset.lines = this.lines.length;
    this.spacer.style.height = `${this.lines.length * this.rowHeight}px`;
    if (this.follow) this.box.scrollTop = this.box.scrollHeight; // the newest line stays in view
    const first = Math.floor(this.box.scrollTop / this.rowHeight);
    const count = Math.ceil(this.box.clientHeight / this.rowHeight) + 1;
    const rows = [];
    for (let i = first; i < Math.min(this.lines.length, first + count); ++i) {
      const row = document.createElement("div");
      row.className = "line";
      row.textContent = this.lines[i];
      rows.push(row);
    }
    this.rows.style.top = `${first * this.rowHeight}px`;
    this.rows.replaceChildren(...rows);
  }
}
