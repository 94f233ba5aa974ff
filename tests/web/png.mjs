// Just enough PNG for the page's tests: reading the native program's screenshots (8-bit
// palette) and the print preview's pages (1-bit greyscale), and writing the browser's
// screen as a palette PNG beside a reference it does not match.

import { deflateSync, inflateSync } from "node:zlib";

const Signature = Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]);

// { width, height, bitDepth, colourType, rows: [Buffer per row, unfiltered] }
export function readPng(bytes) {
    if (!bytes.subarray(0, 8).equals(Signature)) throw new Error("not a PNG file");
    let at = 8;
    let header = null;
    const data = [];
    while (at < bytes.length) {
        const length = bytes.readUInt32BE(at);
        const type = bytes.toString("latin1", at + 4, at + 8);
        const body = bytes.subarray(at + 8, at + 8 + length);
        if (type === "IHDR") {
            header = {
                width: body.readUInt32BE(0),
                height: body.readUInt32BE(4),
                bitDepth: body[8],
                colourType: body[9],
                interlace: body[12],
            };
        } else if (type === "IDAT") {
            data.push(body);
        } else if (type === "IEND") {
            break;
        }
        at += 12 + length;
    }
    if (!header || header.interlace !== 0) throw new Error("unsupported PNG");
    const channels = { 0: 1, 2: 3, 3: 1, 4: 2, 6: 4 }[header.colourType];
    const bitsPerPixel = channels * header.bitDepth;
    const rowBytes = Math.ceil((header.width * bitsPerPixel) / 8);
    const step = Math.max(1, bitsPerPixel >> 3);
    const raw = inflateSync(Buffer.concat(data));
    const rows = [];
    let previous = Buffer.alloc(rowBytes);
    for (let y = 0; y < header.height; ++y) {
        const start = y * (rowBytes + 1);
        const filter = raw[start];
        const row = Buffer.from(raw.subarray(start + 1, start + 1 + rowBytes));
        for (let i = 0; i < rowBytes; ++i) {
            const a = i >= step ? row[i - step] : 0;
            const b = previous[i];
            const c = i >= step ? previous[i - step] : 0;
            let predictor = 0;
            if (filter === 1) predictor = a;
            else if (filter === 2) predictor = b;
            else if (filter === 3) predictor = (a + b) >> 1;
            else if (filter === 4) {
                const p = a + b - c;
                const pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
                predictor = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
            }
            row[i] = (row[i] + predictor) & 0xff;
        }
        rows.push(row);
        previous = row;
    }
    return { ...header, rows };
}

// The 640 x 480 colour indices of an 8-bit palette screenshot, row by row.
export function screenIndices(bytes) {
    const png = readPng(bytes);
    if (png.colourType !== 3 || png.bitDepth !== 8) throw new Error("not an 8-bit palette PNG");
    return Buffer.concat(png.rows);
}

// The ink of a 1-bit greyscale page (a set bit where the paper is black), rows of whole
// bytes with the bits beyond the width clear.
export function pageInk(bytes) {
    const png = readPng(bytes);
    if (png.colourType !== 0 || png.bitDepth !== 1) throw new Error("not a 1-bit greyscale PNG");
    const rowBytes = Math.ceil(png.width / 8);
    const spare = rowBytes * 8 - png.width;
    const lastMask = (0xff << spare) & 0xff;
    const ink = Buffer.alloc(rowBytes * png.height);
    png.rows.forEach((row, y) => {
        for (let i = 0; i < rowBytes; ++i) ink[y * rowBytes + i] = ~row[i] & 0xff;
        ink[y * rowBytes + rowBytes - 1] &= lastMask;
    });
    return { width: png.width, height: png.height, ink };
}

function crc32(bytes) {
    let crc = ~0;
    for (const b of bytes) {
        crc ^= b;
        for (let k = 0; k < 8; ++k) crc = (crc >>> 1) ^ (0xedb88320 & -(crc & 1));
    }
    return ~crc >>> 0;
}

function chunk(type, body) {
    const head = Buffer.alloc(8);
    head.writeUInt32BE(body.length, 0);
    head.write(type, 4, "latin1");
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), body])), 0);
    return Buffer.concat([head, body, crc]);
}

// A 640 x 480 palette PNG of colour indices (the palette's 16 colours; 255 shows as magenta).
export function writeScreenPng(indices, palette) {
    const header = Buffer.alloc(13);
    header.writeUInt32BE(640, 0);
    header.writeUInt32BE(480, 4);
    header[8] = 8;
    header[9] = 3;
    const colours = Buffer.alloc(256 * 3);
    palette.forEach((c, i) => colours.set(c, 3 * i));
    colours.set([255, 0, 255], 3 * 255);
    const raw = Buffer.alloc(641 * 480);
    for (let y = 0; y < 480; ++y) indices.copy(raw, y * 641 + 1, y * 640, (y + 1) * 640);
    return Buffer.concat([
        Signature,
        chunk("IHDR", header),
        chunk("PLTE", colours),
        chunk("IDAT", deflateSync(raw)),
        chunk("IEND", Buffer.alloc(0)),
    ]);
}
