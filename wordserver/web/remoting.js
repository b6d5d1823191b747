// The remoting protocol for any page: frames as the protocol page describes them, over WebSocket
// (one frame per binary message) or, where a proxy carries no WebSocket, over the HTTP tunnel (one
// frame per request and per answer), and calls whose call-backs are plain functions.
//
//   const link = await RemotingConnection.open();   // WebSocket, else the tunnel
//   link.transport                                  // "WebSocket" or "HTTP tunnel"
//   const text = await link.call("TServerMethods.ReverseString", [Value.string("abc")]);
//   const out = await link.call("TServerMethods.ReverseWordsInStream",
//                               [(arg) => true, Value.stream(bytes)]);
//   link.close();

export const FrameKind = Object.freeze({
  Prepare: 1, Signature: 2, Call: 3, Result: 4, Error: 5, Callback: 6, Answer: 7,
});
export const ValueKind = Object.freeze({ Null: 0, String: 1, JSON: 2, Stream: 3, Callback: 4 });

// An error the server (or the connection) reports: className is the exception's class.
export class RemotingError extends Error {
  constructor(className, message) {
    super(message);
    this.name = className;
    this.className = className;
  }
}

// Strings travel as UTF-8, but a lone surrogate keeps its own three-byte sequence, so that every
// string comes back as it went.
export function encodeString(text) {
  const bytes = [];
  for (let i = 0; i < text.length; ++i) {
    let c = text.charCodeAt(i);
    const next = i + 1 < text.length ? text.charCodeAt(i + 1) : 0;
    if (c >= 0xd800 && c <= 0xdbff && next >= 0xdc00 && next <= 0xdfff) {
      c = 0x10000 + ((c - 0xd800) << 10) + (next - 0xdc00);
      ++i;
    }
    if (c < 0x80) bytes.push(c);
    else if (c < 0x800) bytes.push(0xc0 | (c >> 6), 0x80 | (c & 63));
    else if (c < 0x10000) bytes.push(0xe0 | (c >> 12), 0x80 | ((c >> 6) & 63), 0x80 | (c & 63));
    else bytes.push(0xf0 | (c >> 18), 0x80 | ((c >> 12) & 63), 0x80 | ((c >> 6) & 63), 0x80 | (c & 63));
  }
  return Uint8Array.from(bytes);
}

export function decodeString(bytes) {
  let text = "";
  const units = [];
  for (let i = 0; i < bytes.length;) {
    const b = bytes[i];
    let c;
    if (b < 0x80) { c = b; i += 1; }
    else if (b < 0xe0) { c = ((b & 31) << 6) | (bytes[i + 1] & 63); i += 2; }
    else if (b < 0xf0) { c = ((b & 15) << 12) | ((bytes[i + 1] & 63) << 6) | (bytes[i + 2] & 63); i += 3; }
    else {
      c = ((b & 7) << 18) | ((bytes[i + 1] & 63) << 12) | ((bytes[i + 2] & 63) << 6) | (bytes[i + 3] & 63);
      i += 4;
    }
    if (c >= 0x10000) units.push(0xd800 + ((c - 0x10000) >> 10), 0xdc00 + ((c - 0x10000) & 1023));
    else units.push(c);
    if (units.length > 8192) text += String.fromCharCode(...units.splice(0));
  }
  return text + String.fromCharCode(...units);
}

const utf8 = new TextEncoder();
const fromUtf8 = new TextDecoder();

// Arguments of a call: Value.string("x"), Value.json({...}), Value.stream(bytes), Value.null();
// a function stands for a call-back.
export const Value = Object.freeze({
  null: () => ({ kind: ValueKind.Null, bytes: new Uint8Array(0) }),
  string: (text) => ({ kind: ValueKind.String, bytes: encodeString(text) }),
  json: (value) => ({ kind: ValueKind.JSON, bytes: utf8.encode(JSON.stringify(value)) }),
  stream: (bytes) => ({ kind: ValueKind.Stream, bytes }),
});

// Builds frames: the length field (4 bytes, big-endian) is filled in by finish().
class FrameWriter {
  constructor(kind) {
    this.parts = [Uint8Array.of(kind)];
    this.size = 1;
  }
  u8(v) { return this.raw(Uint8Array.of(v)); }
  u16(v) { return this.raw(Uint8Array.of(v >> 8, v & 255)); }
  u32(v) { return this.raw(Uint8Array.of(v >>> 24, (v >> 16) & 255, (v >> 8) & 255, v & 255)); }
  raw(bytes) {
    this.parts.push(bytes);
    this.size += bytes.length;
    return this;
  }
  shortString(text) {
    const bytes = encodeString(text);
    return this.u16(bytes.length).raw(bytes);
  }
  value(v) { return this.u8(v.kind).u32(v.bytes.length).raw(v.bytes); }
  finish() {
    const frame = new Uint8Array(4 + this.size);
    new DataView(frame.buffer).setUint32(0, this.size);
    let at = 4;
    for (const part of this.parts) {
      frame.set(part, at);
      at += part.length;
    }
    return frame;
  }
}

export function callFrame(method, values) {
  const writer = new FrameWriter(FrameKind.Call).shortString(method).u16(values.length);
  for (const v of values) writer.value(v);
  return writer.finish();
}

// A frame of one kind whose body is given whole: one allocation, for the frames of every call-back.
function wholeFrame(kind, body) {
  const frame = new Uint8Array(5 + body.length);
  new DataView(frame.buffer).setUint32(0, 1 + body.length);
  frame[4] = kind;
  frame.set(body, 5);
  return frame;
}

export function answerFrame(value) {
  return wholeFrame(FrameKind.Answer, utf8.encode(JSON.stringify(value ?? null)));
}

export function errorFrame(className, message) {
  return new FrameWriter(FrameKind.Error).shortString(className).raw(encodeString(message)).finish();
}

// One message's frame: { kind, body } with the body a view into the message.
export function decodeFrame(buffer) {
  const bytes = new Uint8Array(buffer);
  if (bytes.length < 5) throw new RemotingError("EProtocolError", "A frame shorter than its header");
  const length = ((bytes[0] << 24) | (bytes[1] << 16) | (bytes[2] << 8) | bytes[3]) >>> 0;
  if (length + 4 !== bytes.length)
    throw new RemotingError("EProtocolError", "A message that is not exactly one frame");
  return { kind: bytes[4], body: bytes.subarray(5) };
}

function readValue(body) {
  const view = new DataView(body.buffer, body.byteOffset, body.byteLength);
  const kind = body[0];
  const bytes = body.subarray(5, 5 + view.getUint32(1));
  switch (kind) {
    case ValueKind.String: return decodeString(bytes);
    case ValueKind.JSON: return JSON.parse(fromUtf8.decode(bytes));
    case ValueKind.Stream: return bytes.slice();
    default: return null;
  }
}

function readError(body) {
  const length = (body[0] << 8) | body[1];
  return new RemotingError(decodeString(body.subarray(2, 2 + length)), decodeString(body.subarray(2 + length)));
}

const connectionLost = () => new RemotingError("EConnectionLost", "Connection to the server lost");

// A transport carries whole frames: send(frame); onFrame(buffer) for each frame from the server and
// onLost(error) once, when the connection is gone; close() ends it without onLost.
class WebSocketTransport {
  static open(url) {
    return new Promise((resolve, reject) => {
      const socket = new WebSocket(url);
      socket.binaryType = "arraybuffer";
      socket.onopen = () => resolve(new WebSocketTransport(socket));
      socket.onerror = () => reject(new RemotingError("EConnectionLost", `Could not connect to ${url}`));
    });
  }

  constructor(socket) {
    this.name = "WebSocket";
    this.socket = socket;
    socket.onmessage = (event) => this.onFrame(event.data);
    socket.onclose = () => this.onLost(connectionLost());
    socket.onerror = null;
  }

  get isOpen() { return this.socket.readyState === WebSocket.OPEN; }
  send(frame) { this.socket.send(frame); }
  close() {
    this.socket.onclose = null;
    this.socket.close();
  }
}

// A request that fails on the way (no answer at all) is sent again this often, with the same
// sequence number, so that the server runs nothing twice; then the connection counts as lost.
const TunnelResends = 3;
const TunnelResendPause = 200; // milliseconds, times the attempt

async function refusal(answer) {
  let text = `The server refused the tunnel request with status ${answer.status}`;
  try {
    const body = await answer.json();
    if (typeof body?.error === "string") text = body.error;
  } catch {
    // not the JSON of a refusal: the status says it
  }
  return new RemotingError("ETunnelRefused", text);
}

// The tunnel: a session opened with one request, then each client frame posted with the next
// sequence number; the answer holds the server's next frame, or nothing yet (204), when the same
// number is asked again.
class TunnelTransport {
  static async open(url) {
    let answer;
    try {
      answer = await fetch(url, { method: "POST", cache: "no-store" });
    } catch {
      throw new RemotingError("EConnectionLost", `Could not connect to ${url}`);
    }
    if (answer.status !== 201) throw await refusal(answer);
    const { session } = await answer.json();
    return new TunnelTransport(`${url}/${session}`);
  }

  constructor(url) {
    this.name = "HTTP tunnel";
    this.url = url;
    this.sequence = 0;
    this.open = true;
  }

  get isOpen() { return this.open; }

  send(frame) {
    this.step(++this.sequence, frame).then(
      (data) => this.open && this.onFrame(data),
      (error) => this.lose(error));
  }

  async step(sequence, frame) {
    let body = frame;
    for (let failures = 0; this.open;) {
      let answer;
      try {
        answer = await fetch(this.url, {
          method: "POST",
          cache: "no-store",
          headers: { "Content-Type": "application/octet-stream", "Remoting-Sequence": String(sequence) },
          body,
        });
      } catch {
        if (++failures > TunnelResends) throw connectionLost();
        await new Promise((done) => setTimeout(done, TunnelResendPause * failures));
        continue;
      }
      failures = 0;
      if (answer.status === 200) return answer.arrayBuffer();
      if (answer.status !== 204) throw await refusal(answer);
      body = new Uint8Array(0); // the server holds the frame: asking again needs none
    }
    throw connectionLost();
  }

  lose(error) {
    if (!this.open) return;
    this.open = false;
    this.onLost(error);
  }

  close() {
    if (!this.open) return;
    this.open = false;
    fetch(this.url, { method: "DELETE", cache: "no-store", keepalive: true }).catch(() => {});
  }
}

// A stop rule answers every call-back with true or false: those two frames are made once. Both
// transports copy what they send, so one frame may go out any number of times.
const booleanAnswers = [answerFrame(false), answerFrame(true)];

// One connection to the server, with its own session. Calls go one at a time.
export class RemotingConnection {
  static defaultUrl(path = "/remoting/ws") {
    return (location.protocol === "https:" ? "wss://" : "ws://") + location.host + path;
  }

  static defaultTunnelUrl(path = "/remoting/tunnel") {
    return location.origin + path;
  }

  // Over WebSocket at webSocketUrl; where that cannot be opened (a proxy that drops the upgrade),
  // over the tunnel at tunnelUrl. Pass tunnelUrl null for WebSocket only.
  static async open(webSocketUrl = RemotingConnection.defaultUrl(),
                    tunnelUrl = RemotingConnection.defaultTunnelUrl()) {
    try {
      return new RemotingConnection(await WebSocketTransport.open(webSocketUrl));
    } catch (e) {
      if (!tunnelUrl) throw e;
    }
    return new RemotingConnection(await TunnelTransport.open(tunnelUrl));
  }

  constructor(transport) {
    this.link = transport;
    this.pending = null; // { resolve, reject, callbacks }
    transport.onFrame = (data) => this.onFrame(data);
    transport.onLost = (error) => this.fail(error);
  }

  // "WebSocket" or "HTTP tunnel"
  get transport() { return this.link.name; }

  // Calls a method: each argument a Value, or a function for a call-back parameter, which gets
  // the server's JSON argument and gives the answer (or throws, and the server gets the error).
  call(method, args) {
    if (this.pending) return Promise.reject(new RemotingError("EInvalidOperation", "A call is in progress"));
    if (!this.link.isOpen) return Promise.reject(connectionLost());
    const callbacks = new Map();
    const values = args.map((arg, ordinal) => {
      if (typeof arg !== "function") return arg;
      callbacks.set(ordinal, arg);
      return { kind: ValueKind.Callback, bytes: new Uint8Array(0) };
    });
    return new Promise((resolve, reject) => {
      this.pending = { resolve, reject, callbacks };
      this.link.send(callFrame(method, values));
    });
  }

  close() {
    this.link.close();
    this.fail(new RemotingError("EConnectionLost", "Connection closed"));
  }

  onFrame(data) {
    const call = this.pending;
    try {
      const frame = decodeFrame(data);
      if (!call) throw new RemotingError("EProtocolError", `Frame kind ${frame.kind} outside a call`);
      if (frame.kind === FrameKind.Callback) return this.answer(call, frame.body);
      this.pending = null;
      if (frame.kind === FrameKind.Result) call.resolve(readValue(frame.body));
      else if (frame.kind === FrameKind.Error) call.reject(readError(frame.body));
      else throw new RemotingError("EProtocolError", `Unexpected frame kind ${frame.kind}`);
    } catch (e) {
      this.link.close();
      this.fail(e);
    }
  }

  answer(call, body) {
    const ordinal = (body[0] << 8) | body[1];
    const callback = call.callbacks.get(ordinal);
    let reply;
    try {
      if (!callback) throw new RemotingError("EArgumentException", `No call-back at ordinal ${ordinal}`);
      const result = callback(JSON.parse(fromUtf8.decode(body.subarray(2))));
      reply = typeof result === "boolean" ? booleanAnswers[+result] : answerFrame(result);
    } catch (e) {
      reply = errorFrame(e.className ?? e.name ?? "Exception", e.message ?? String(e));
    }
    this.link.send(reply);
  }

  fail(error) {
    const call = this.pending;
    this.pending = null;
    if (call) call.reject(error);
  }
}
