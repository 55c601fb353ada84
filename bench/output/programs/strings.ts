// String building and scanning: texts made from numbers, scanned by character, searched and cut.
function countVowels(s: string): number {
    let n = 0;
    for (let i = 0; i < s.length; i++) {
        const c = s.charCodeAt(i);
        if (c === 97 || c === 101 || c === 105 || c === 111 || c === 117) {
            n++;
        }
    }
    return n;
}

const words: string[] = [];
for (let i = 0; i < 60000; i++) {
    words.push("word" + i.toString() + "aeiou" + (i * 7).toString(16));
}

let vowels = 0;
let positions = 0;
let sevens = 0;
let initials = "";
for (const w of words) {
    vowels += countVowels(w);
    positions += w.indexOf("o") + w.lastIndexOf("e") + w.indexOf("zz");
    if (w.substring(4, 5) === "7") {
        sevens++;
        if (initials.length < 40) {
            initials = initials + w.toUpperCase().substring(4, 6);
        }
    }
}

let line = "";
for (let i = 0; i < 2000; i++) {
    line = line + (i % 10).toString();
}
let digits = 0;
for (let i = 0; i < line.length; i++) {
    digits += line.charCodeAt(i) - 48;
}

console.log("vowels " + vowels.toString() + " positions " + positions.toString() + " sevens " + sevens.toString());
console.log("initials " + initials);
console.log("digits " + digits.toString() + " length " + line.length.toString());
