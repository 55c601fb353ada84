// Dictionary counting: words of a generated text counted by a string-keyed dictionary, then
// the keys listed and the counts summed.
const syllables: string[] = ["ka", "lo", "mi", "ne", "ru", "so", "ta", "vi"];
let seed = 7;
function next(): number {
    seed = (seed * 75 + 74) % 65537;
    return seed;
}

const counts: { [key: string]: number } = {};
let words = 0;
for (let i = 0; i < 200000; i++) {
    const parts = 1 + next() % 3;
    let word = "";
    for (let p = 0; p < parts; p++) {
        word = word + syllables[next() % syllables.length];
    }
    words++;
    if (Object.prototype.hasOwnProperty.call(counts, word)) {
        counts[word] = counts[word] + 1;
    } else {
        counts[word] = 1;
    }
}

const keys: string[] = [];
for (const key in counts) {
    if (Object.prototype.hasOwnProperty.call(counts, key)) {
        keys.push(key);
    }
}
let sum = 0;
let most = 0;
let mostWord = "";
for (const key of keys) {
    const count = counts[key];
    sum += count;
    if (count > most) {
        most = count;
        mostWord = key;
    }
}
console.log("words " + words.toString() + " distinct " + keys.length.toString() + " sum " + sum.toString());
console.log("most " + mostWord + " " + most.toString());
