// Generic collections with comparators and sorting: a growable list of any element type, sorted
// by the library and by its own merge sort, searched by bisection.
class Point {
    constructor(public x: number, public y: number) {}
}

class List<T> {
    private items: T[] = [];

    add(item: T): void {
        this.items.push(item);
    }

    get(index: number): T {
        return this.items[index];
    }

    get size(): number {
        return this.items.length;
    }

    sortBy(comparator: (a: T, b: T) => number): void {
        this.items.sort(comparator);
    }

    // Stable: equal elements keep their order.
    mergeSort(compare: (a: T, b: T) => number): void {
        const scratch: T[] = [];
        for (let i = 0; i < this.items.length; i++) {
            scratch.push(this.items[i]);
        }
        this.mergeRange(scratch, 0, this.items.length, compare);
    }

    private mergeRange(scratch: T[], from: number, to: number, compare: (a: T, b: T) => number): void {
        if (to - from < 2) {
            return;
        }
        const middle = ((from + to) / 2) | 0;
        this.mergeRange(scratch, from, middle, compare);
        this.mergeRange(scratch, middle, to, compare);
        let left = from;
        let right = middle;
        for (let k = from; k < to; k++) {
            if (left < middle && (right >= to || compare(this.items[left], this.items[right]) <= 0)) {
                scratch[k] = this.items[left];
                left++;
            } else {
                scratch[k] = this.items[right];
                right++;
            }
        }
        for (let k = from; k < to; k++) {
            this.items[k] = scratch[k];
        }
    }

    bisect(probe: T, compare: (a: T, b: T) => number): number {
        let low = 0;
        let high = this.items.length;
        while (low < high) {
            const middle = ((low + high) / 2) | 0;
            if (compare(this.items[middle], probe) < 0) {
                low = middle + 1;
            } else {
                high = middle;
            }
        }
        return low;
    }
}

let seed = 12345;
function next(): number {
    seed = (seed * 75 + 74) % 65537;
    return seed;
}

const numbers = new List<number>();
const points = new List<Point>();
const names = new List<string>();
for (let i = 0; i < 40000; i++) {
    numbers.add(next() % 100000);
    points.add(new Point(next() % 1000, next() % 1000));
    if (i % 4 === 0) {
        names.add("n" + (next() % 5000).toString());
    }
}

numbers.sortBy((a, b) => (a < b ? -1 : a > b ? 1 : 0));
points.mergeSort((a, b) => (a.x !== b.x ? a.x - b.x : a.y - b.y));
names.mergeSort((a, b) => (a < b ? -1 : a > b ? 1 : 0));

let found = 0;
for (let probe = 0; probe < 100000; probe += 50) {
    found += numbers.bisect(probe, (a, b) => a - b);
}
let weighted = 0;
for (let i = 0; i < points.size; i += 100) {
    const p = points.get(i);
    weighted += p.x * 1000 + p.y;
}

console.log("numbers " + numbers.get(0).toString() + " " + numbers.get(numbers.size - 1).toString() + " " + found.toString());
console.log("points " + weighted.toString() + " " + points.get(0).x.toString() + "," + points.get(0).y.toString());
console.log("names " + names.get(0) + " " + names.get(names.size - 1) + " " + names.size.toString());
