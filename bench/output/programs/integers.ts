// Integer arithmetic of each width: running sums and mixes that wrap at the width of their type.
let b = 0;
let sb = 0;
let sh = 0;
let us = 0;
let n = 0;
let u = 0;
let c = 97;
let total = 0;
for (let i = 0; i < 1000000; i++) {
    b = (b + i) & 255;
    sb = ((sb + i * 3) << 24) >> 24;
    sh = ((sh - i * 7) << 16) >> 16;
    us = (us + i * 13) & 65535;
    n = (n * 31 + i) | 0;
    u = (u * 33 + i) >>> 0;
    c = (c + 1) & 65535;
    if (c > 122) {
        c = 97;
    }
    total = total + b + sb + sh + us + (n & 1023) + (u % 1000) + c;
}
console.log("byte " + b.toString() + " signed byte " + sb.toString() + " short " + sh.toString());
console.log("unsigned short " + us.toString() + " int " + n.toString() + " unsigned int " + u.toString());
console.log("char " + String.fromCharCode(c) + " total " + total.toString());
