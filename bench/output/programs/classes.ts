// Class hierarchies with virtual calls: shapes behind a base class and an interface, measured
// in a loop that dispatches on each.
interface INamed {
    name(): string;
}

class Shape implements INamed {
    area(): number {
        return 0;
    }

    perimeter(): number {
        return 0;
    }

    name(): string {
        return "shape";
    }

    ratio(): number {
        return this.area() / this.perimeter();
    }
}

class Rectangle extends Shape {
    constructor(protected width: number, protected height: number) {
        super();
    }

    area(): number {
        return this.width * this.height;
    }

    perimeter(): number {
        return 2 * (this.width + this.height);
    }

    name(): string {
        return "rectangle";
    }
}

class Square extends Rectangle {
    constructor(side: number) {
        super(side, side);
    }

    name(): string {
        return "square";
    }
}

class Circle extends Shape {
    constructor(private radius: number) {
        super();
    }

    area(): number {
        return 3.141592653589793 * this.radius * this.radius;
    }

    perimeter(): number {
        return 2 * 3.141592653589793 * this.radius;
    }

    name(): string {
        return "circle";
    }
}

class Triangle extends Shape {
    constructor(private a: number, private b: number, private c: number) {
        super();
    }

    area(): number {
        const s = (this.a + this.b + this.c) / 2;
        return Math.sqrt(s * (s - this.a) * (s - this.b) * (s - this.c));
    }

    perimeter(): number {
        return this.a + this.b + this.c;
    }

    name(): string {
        return "triangle";
    }
}

const shapes: Shape[] = [];
for (let i = 0; i < 2000; i++) {
    const k = i % 4;
    const size = 1 + (i % 17);
    if (k === 0) {
        shapes.push(new Rectangle(size, size + 1));
    } else if (k === 1) {
        shapes.push(new Square(size));
    } else if (k === 2) {
        shapes.push(new Circle(size));
    } else {
        shapes.push(new Triangle(size + 2, size + 3, size + 4));
    }
}

let totalArea = 0;
let totalRatio = 0;
let nameLengths = 0;
for (let round = 0; round < 200; round++) {
    for (const s of shapes) {
        totalArea += s.area();
        totalRatio += s.ratio();
        const named: INamed = s;
        nameLengths += named.name().length;
    }
}

console.log("area " + Math.round(totalArea).toString() + " ratio " + Math.round(totalRatio).toString());
console.log("names " + nameLengths.toString());
