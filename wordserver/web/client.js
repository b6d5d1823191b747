// The page of the string service: the text's words reversed one call-back at a time, each word
// pair listed as it arrives, as the desktop client does.
import { RemotingConnection, Value } from "./remoting.js";
import { WordList } from "./wordlist.js";

const memo = document.getElementById("memo");
const edit = document.getElementById("stopAfter");
const button = document.getElementById("reverse");
const dialog = document.getElementById("message");
const transport = document.getElementById("transport");

// The system's 8-bit code page (Windows-1252): 0x80..0x9F differ from Latin-1.
const highControls = [
  0x20ac, 0x81, 0x201a, 0x192, 0x201e, 0x2026, 0x2020, 0x2021, 0x2c6, 0x2030, 0x160, 0x2039, 0x152, 0x8d,
  0x17d, 0x8f, 0x90, 0x2018, 0x2019, 0x201c, 0x201d, 0x2022, 0x2013, 0x2014, 0x2dc, 0x2122, 0x161, 0x203a,
  0x153, 0x9d, 0x17e, 0x178,
];
const toAnsi = new Map(highControls.map((unit, i) => [unit, 0x80 + i]));

// A character the code page lacks becomes '?': one for each, a surrogate pair being one.
function ansiBytes(text) {
  const bytes = [];
  for (let i = 0; i < text.length; ++i) {
    const unit = text.charCodeAt(i);
    if (toAnsi.has(unit)) bytes.push(toAnsi.get(unit));
    else if (unit < 0x80 || (unit >= 0xa0 && unit <= 0xff)) bytes.push(unit);
    else {
      const next = text.charCodeAt(i + 1);
      if (unit >= 0xd800 && unit <= 0xdbff && next >= 0xdc00 && next <= 0xdfff) ++i;
      bytes.push(0x3f);
    }
  }
  return Uint8Array.from(bytes);
}

function ansiText(bytes) {
  let text = "";
  for (let i = 0; i < bytes.length; i += 8192)
    text += String.fromCharCode(
      ...Array.from(bytes.subarray(i, i + 8192), (b) => (b >= 0x80 && b <= 0x9f ? highControls[b - 0x80] : b)));
  return text;
}

// An integer as the class library reads one: spaces before it, a sign, digits, 32 bits.
export function strToInt(text) {
  const match = /^ *([+-]?)([0-9]+)$/.exec(text);
  const value = match ? Number(match[1] + match[2]) : NaN;
  if (!match || value < -2147483648 || value > 2147483647)
    throw new Error(`'${text}' is not a valid integer value`);
  return value;
}

function plain(value) {
  return typeof value === "string" ? value : JSON.stringify(value);
}

// A call-back's argument, as the desktop form lists it: each field and its value.
function pairLine(args) {
  return Object.entries(args).map(([key, value]) => `${key}: "${plain(value)}"`).join(", ");
}

const list = new WordList(document.getElementById("list"), pairLine);

function show(text, isError) {
  list.flush(); // every line of the run is in view before its message
  dialog.querySelector("p").textContent = text;
  dialog.classList.toggle("error", isError);
  dialog.showModal();
}

async function reverseStrings() {
  // In the desktop form's order: a server out of reach leaves the list as it was, a stop value that
  // is not a number leaves it empty, and nothing is sent.
  const link = await RemotingConnection.open();
  transport.textContent = `Connected over ${link.transport}`;
  try {
    list.clear();
    const stopAfter = strToInt(edit.value);
    const request = ansiBytes(memo.value.replaceAll("\n", "\r\n"));
    let count = 0;
    const answer = await link.call("TServerMethods.ReverseWordsInStream", [
      (args) => {
        if (args === null || typeof args !== "object" || Array.isArray(args))
          throw new Error("The call-back argument is not a JSON object");
        list.add(args);
        ++count;
        return count !== stopAfter;
      },
      Value.stream(request),
    ]);
    memo.value = ansiText(answer).replaceAll("\r\n", "\n");
    show(`Count: ${count}`, false);
  } finally {
    link.close();
  }
}

button.addEventListener("click", async () => {
  button.disabled = true;
  try {
    await reverseStrings();
  } catch (e) {
    show(e.message, true);
  } finally {
    button.disabled = false;
  }
});
dialog.querySelector("button").addEventListener("click", () => dialog.close());
