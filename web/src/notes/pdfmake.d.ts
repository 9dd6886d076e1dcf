// The pdfmake browser build and its font containers carry no type declarations; the builder
// describes the few calls it makes itself.
declare module "pdfmake/build/pdfmake";
declare module "pdfmake/build/vfs_fonts";
declare module "pdfmake/build/standard-fonts/Times";
declare module "pdfmake/build/standard-fonts/Courier";
