import QtQuick
import Orvane.Pos

// A line icon drawn on a 24-unit grid, so it looks the same with every renderer.
Canvas {
    id: icon

    // One of the names in `shapes` below.
    property string name
    property color color: OrvaneTheme.text
    property real size: 24

    implicitWidth: size
    implicitHeight: size

    // Stroked path data, then filled dots as [x, y, radius].
    readonly property var shapes: ({
            "menu": { path: "M4 6H20M4 12H20M4 18H20" },
            "menu-open": { path: "M4 6H14M4 12H12M4 18H14M20 8L16 12L20 16" },
            "cart": { path: "M2.5 4H5.5L8 15H18L20.5 7H6.5", dots: [[9.5, 19.5, 1.6], [17, 19.5, 1.6]] },
            "pause-circle": { path: "M12 3A9 9 0 1 1 11.99 3ZM10 9V15M14 9V15" },
            "box": { path: "M12 3L20 7.5V16.5L12 21L4 16.5V7.5ZM4 7.5L12 12L20 7.5M12 12V21" },
            "clock": { path: "M12 3A9 9 0 1 1 11.99 3ZM12 7V12L15.5 14" },
            "cloud-upload": { path: "M7 18.5H17.5A4.25 4.25 0 0 0 18 10A6 6 0 0 0 6.4 11A3.75 3.75 0 0 0 7 18.5ZM12 16V11.5M9.8 13.5L12 11.3L14.2 13.5" },
            "gear": { path: icon.gearPath() },
            "wifi": { path: "M2.5 9.5A14 14 0 0 1 21.5 9.5M5.5 13A9.5 9.5 0 0 1 18.5 13M8.5 16.3A5 5 0 0 1 15.5 16.3", dots: [[12, 19.5, 1.4]] },
            "sun": { path: "M12 8A4 4 0 1 1 11.99 8ZM12 2.5V4.5M12 19.5V21.5M2.5 12H4.5M19.5 12H21.5M5.3 5.3L6.7 6.7M17.3 17.3L18.7 18.7M5.3 18.7L6.7 17.3M17.3 6.7L18.7 5.3" },
            "moon": { path: "M20 14.5A8.5 8.5 0 1 1 9.5 4A7 7 0 0 0 20 14.5Z" },
            "logout": { path: "M10 4H6A2 2 0 0 0 4 6V18A2 2 0 0 0 6 20H10M14.5 7.5L19 12L14.5 16.5M19 12H9.5" },
            "refresh": { path: "M19.5 12A7.5 7.5 0 1 1 17.3 6.7M19.5 3.5V7.5H15.5" },
            "backspace": { path: "M9 5H19.5A1.5 1.5 0 0 1 21 6.5V17.5A1.5 1.5 0 0 1 19.5 19H9L3 12ZM12 9L17 15M17 9L12 15" },
            "keyboard": { path: "M3.5 6H20.5A1.5 1.5 0 0 1 22 7.5V16.5A1.5 1.5 0 0 1 20.5 18H3.5A1.5 1.5 0 0 1 2 16.5V7.5A1.5 1.5 0 0 1 3.5 6ZM6 10H7M9.5 10H10.5M13.5 10H14.5M17 10H18M8 14.5H16" },
            "info": { path: "M12 3A9 9 0 1 1 11.99 3ZM12 11V16.5", dots: [[12, 7.8, 1.2]] },
            "arrow-back": { path: "M19 12H5M11 6L5 12L11 18" },
            "chevron-down": { path: "M6 9L12 15L18 9" },
            "cash": { path: "M4 6H20A2 2 0 0 1 22 8V16A2 2 0 0 1 20 18H4A2 2 0 0 1 2 16V8A2 2 0 0 1 4 6ZM12 9.5A2.5 2.5 0 1 1 11.99 9.5Z", dots: [[6, 12, 1], [18, 12, 1]] },
            "card": { path: "M4 5H20A2 2 0 0 1 22 7V17A2 2 0 0 1 20 19H4A2 2 0 0 1 2 17V7A2 2 0 0 1 4 5ZM2 10H22M6 15H10" },
            "phone": { path: "M8 2.5H16A2 2 0 0 1 18 4.5V19.5A2 2 0 0 1 16 21.5H8A2 2 0 0 1 6 19.5V4.5A2 2 0 0 1 8 2.5ZM10.5 5.5H13.5", dots: [[12, 18, 1.1]] },
            "search": { path: "M10.5 4A6.5 6.5 0 1 1 10.49 4ZM15.3 15.3L20 20" },
            "close": { path: "M6 6L18 18M18 6L6 18" },
            "plus": { path: "M12 5V19M5 12H19" },
            "minus": { path: "M5 12H19" },
            "person": { path: "M12 4A4 4 0 1 1 11.99 4ZM4.5 20.5A7.5 7.5 0 0 1 19.5 20.5" },
            "printer": { path: "M7 9V3.5H17V9M7 17.5H4.5A1.5 1.5 0 0 1 3 16V10.5A1.5 1.5 0 0 1 4.5 9H19.5A1.5 1.5 0 0 1 21 10.5V16A1.5 1.5 0 0 1 19.5 17.5H17M7 14H17V20.5H7Z", dots: [[17.5, 12, 1]] },
            "printer-off": { path: "M7 9V3.5H17V9M7 17.5H4.5A1.5 1.5 0 0 1 3 16V10.5A1.5 1.5 0 0 1 4.5 9H19.5A1.5 1.5 0 0 1 21 10.5V16A1.5 1.5 0 0 1 19.5 17.5H17M7 14H17V20.5H7ZM3 3L21 21" },
            "store": { path: "M4 9.5L5.5 4H18.5L20 9.5ZM4 9.5A2.65 2.65 0 0 0 9.3 9.5A2.7 2.7 0 0 0 14.7 9.5A2.65 2.65 0 0 0 20 9.5M5.5 12.5V20H18.5V12.5M10 20V15.5H14V20" },
            "business": { path: "M4 20.5V5L13 3V20.5M13 9H20V20.5M2.5 20.5H21.5M7 8H10M7 12H10M7 16H10M16 13H17M16 16.5H17" },
            "badge": { path: "M4 5.5H20A1.5 1.5 0 0 1 21.5 7V17A1.5 1.5 0 0 1 20 18.5H4A1.5 1.5 0 0 1 2.5 17V7A1.5 1.5 0 0 1 4 5.5ZM8.5 9A2 2 0 1 1 8.49 9ZM5.5 15.5A3 3 0 0 1 11.5 15.5M14 10H18.5M14 14H18.5" },
            "copies": { path: "M9 8H18.5A1.5 1.5 0 0 1 20 9.5V19.5A1.5 1.5 0 0 1 18.5 21H10.5A1.5 1.5 0 0 1 9 19.5ZM15.5 8V4.5A1.5 1.5 0 0 0 14 3H5.5A1.5 1.5 0 0 0 4 4.5V14.5A1.5 1.5 0 0 0 5.5 16H9" },
            "paper-width": { path: "M4 5V19M20 5V19M7.5 12H16.5M10 9.5L7.5 12L10 14.5M14 9.5L16.5 12L14 14.5" },
            "bluetooth": { path: "M7 7.5L17 16.5L12 21V3L17 7.5L7 16.5" },
            "trash": { path: "M4 7H20M9.5 7V4.5H14.5V7M6.5 7L7.5 20H16.5L17.5 7M10 11V16M14 11V16" },
            "receipt": { path: "M6 3H18V21L15.5 19.5L13 21L11 19.5L8.5 21L6 19.5ZM9 8H15M9 12H15M9 16H13" },
            "qr-code": { path: "M4 4H10V10H4ZM14 4H20V10H14ZM4 14H10V20H4ZM14 14H16V16H14ZM18 18H20V20H18ZM14 18H16V20H14ZM18 14H20V16H18Z" },
            "return": { path: "M9 5L4 10L9 15M4 10H15A5 5 0 0 1 15 20H11" },
            "cloud-check": { path: "M7 18.5H17.5A4.25 4.25 0 0 0 18 10A6 6 0 0 0 6.4 11A3.75 3.75 0 0 0 7 18.5ZM9.6 14.6L11.4 16.3L14.6 12.8" },
            "cloud-sync": { path: "M7 18.5H17.5A4.25 4.25 0 0 0 18 10A6 6 0 0 0 6.4 11A3.75 3.75 0 0 0 7 18.5ZM9.6 14A2.5 2.5 0 0 1 14.2 13M14.4 15.2A2.5 2.5 0 0 1 9.8 16.2M14.4 11.6V13.2H12.8M9.6 17.6V16H11.2" },
            "point-of-sale": { path: "M3.5 20.5H20.5V14.5H3.5ZM5.5 14.5L7 9.5H17L18.5 14.5M9 9.5V4H15V9.5M7.5 17.5H9.5M11 17.5H13M14.5 17.5H16.5" },
            "savings": { path: "M5 7A7 2.5 0 1 0 19 7A7 2.5 0 1 0 5 7ZM5 7V12A7 2.5 0 0 0 19 12V7M5 12V17A7 2.5 0 0 0 19 17V12" },
            "inbox": { path: "M3.5 13.5L6 5H18L20.5 13.5V19.5H3.5ZM3.5 13.5H8.5L10 16H14L15.5 13.5H20.5" },
            "replay": { path: "M4.5 12A7.5 7.5 0 1 0 6.7 6.7M4.5 3.5V7.5H8.5" },
            "lock": { path: "M6.5 11H17.5A1.5 1.5 0 0 1 19 12.5V19.5A1.5 1.5 0 0 1 17.5 21H6.5A1.5 1.5 0 0 1 5 19.5V12.5A1.5 1.5 0 0 1 6.5 11ZM8 11V7.5A4 4 0 0 1 16 7.5V11", dots: [[12, 16, 1.3]] },
            "lock-open": { path: "M6.5 11H17.5A1.5 1.5 0 0 1 19 12.5V19.5A1.5 1.5 0 0 1 17.5 21H6.5A1.5 1.5 0 0 1 5 19.5V12.5A1.5 1.5 0 0 1 6.5 11ZM8 11V7.5A4 4 0 0 1 15.7 6", dots: [[12, 16, 1.3]] },
            "check-circle": { path: "M12 3A9 9 0 1 1 11.99 3ZM8 12.3L10.7 15L16 9.5" },
            "warning": { path: "M12 3.5L21.5 20H2.5ZM12 10V14.5", dots: [[12, 17.2, 1.2]] },
            "report": { path: "M8.5 4.5H6.5A1.5 1.5 0 0 0 5 6V19.5A1.5 1.5 0 0 0 6.5 21H17.5A1.5 1.5 0 0 0 19 19.5V6A1.5 1.5 0 0 0 17.5 4.5H15.5M9 3H15V6H9ZM8.5 11H15.5M8.5 14.5H15.5M8.5 18H12.5" }
        })

    // Eight teeth around a ring, and the hole in the middle.
    function gearPath(): string {
        let path = "";
        const teeth = 8;
        for (let i = 0; i < teeth * 4; ++i) {
            const angle = (i - 0.5) * Math.PI * 2 / (teeth * 4);
            const radius = (i % 4 < 2) ? 9.5 : 7.3;
            path += (i === 0 ? "M" : "L") + (12 + radius * Math.cos(angle)).toFixed(2) + " "
                    + (12 + radius * Math.sin(angle)).toFixed(2);
        }
        return path + "ZM12 9A3 3 0 1 1 11.99 9Z";
    }

    onNameChanged: requestPaint()
    onColorChanged: requestPaint()
    onWidthChanged: requestPaint()

    onPaint: {
        const ctx = getContext("2d");
        ctx.reset();
        const shape = shapes[name];
        if (!shape)
            return;
        ctx.scale(width / 24, height / 24);
        ctx.strokeStyle = color;
        ctx.fillStyle = color;
        ctx.lineWidth = 2;
        ctx.lineCap = "round";
        ctx.lineJoin = "round";
        ctx.path = shape.path;
        ctx.stroke();
        for (const dot of (shape.dots || [])) {
            ctx.beginPath();
            ctx.arc(dot[0], dot[1], dot[2], 0, Math.PI * 2);
            ctx.fill();
        }
    }
}
